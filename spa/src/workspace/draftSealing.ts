import { DESKTOP_LOCAL_ACCOUNT_ID, decryptDesktopLocalValue, encryptDesktopLocalValue } from '../library/localMode/localMode';

// Drafts of the local library hold its text, which is never on disk in the
// clear: they are sealed with the held key like every value of its store.
// Other accounts' drafts are stored as they are.

const isSealedAccount = (account: string | null | undefined) => account === DESKTOP_LOCAL_ACCOUNT_ID;

/** The stored form of a draft; fails "local_mode_locked" when the local library's key is not held. */
export async function sealDraft(account: string | null | undefined, text: string): Promise<string> {
  return isSealedAccount(account) ? encryptDesktopLocalValue(text) : text;
}

/** The readable form of a stored draft, or null when it cannot be opened (locked, altered, not sealed). */
export async function openDraft(account: string | null | undefined, stored: string): Promise<string | null> {
  if (!isSealedAccount(account)) return stored;
  try {
    return await decryptDesktopLocalValue(stored);
  } catch {
    return null;
  }
}
