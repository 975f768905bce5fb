import { ApiError } from './apiError';

export const IMPORT_OWNER_HEADER = 'X-Vantrel-Import-Owner';

/** The header that names the account an import writes for, when one is given. */
export function importOwnerHeaders(owner?: string): Record<string, string> {
  return owner ? { [IMPORT_OWNER_HEADER]: owner } : {};
}

/** The offline store's account-change failure, in the REST client's terms. */
export function rethrowImportAccountChanged(error: unknown): never {
  if (error instanceof Error && error.message === 'import_account_changed') {
    throw new ApiError(409, 'The signed-in account changed; import stopped', { code: 'import_account_changed' });
  }
  throw error;
}
