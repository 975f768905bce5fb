/** A failure of the offline library: message and `code` are the same snake_case code. */
export class CodedError extends Error {
  readonly code: string;
  constructor(code: string) {
    super(code);
    this.name = 'CodedError';
    this.code = code;
  }
}

export function codedError(code: string): CodedError {
  return new CodedError(code);
}

export function errorCode(failure: unknown): string | undefined {
  if (failure instanceof CodedError) return failure.code;
  if (failure instanceof Error) return failure.message;
  return typeof failure === 'string' ? failure : undefined;
}
