/** A failed service answer seen from inside the offline library. */
export class RemoteRequestError extends Error {
  readonly status: number;
  readonly code: string | undefined;
  constructor(status: number, code?: string, message?: string) {
    super(message ?? code ?? `Request failed with status ${status}`);
    this.name = 'RemoteRequestError';
    this.status = status;
    this.code = code;
  }
}
