// The error classes of the desktop sign-in. Each carries its class name as
// `name` and a snake_case message that callers may compare.

export class DesktopCredentialStoreError extends Error {
  constructor(options?: { cause?: unknown }) {
    super('desktop_credential_store_unavailable', options);
    this.name = 'DesktopCredentialStoreError';
  }
}

export class DesktopSessionChangedError extends Error {
  constructor() {
    super('desktop_session_changed');
    this.name = 'DesktopSessionChangedError';
  }
}

export class DesktopAccountMismatchError extends Error {
  constructor() {
    super('desktop_token_account_mismatch');
    this.name = 'DesktopAccountMismatchError';
  }
}
