/** A failed service answer seen from inside the offline library. */
export class RemoteRequestError extends Error {
  readonly status: number;
  readonly code: string | undefined;
  constructor(status: number, code?: string) {
    super(`Remote request failed (${status})`);
    this.name = 'RemoteRequestError';
    this.status = status;
    this.code = code;
  }
}

/** The code a failed synchronisation reports for a service answer. */
export function remoteFailureCode(failure: RemoteRequestError): string {
  return failure.code ?? `http_${failure.status}`;
}

export function isRemoteStatus(failure: unknown, status: number): failure is RemoteRequestError {
  return failure instanceof RemoteRequestError && failure.status === status;
}
