import { registerConflictDraftLink } from '../frame/api/conflictDraftLink';
import type { SavedSnapshot } from './savedSnapshot';

// Conflict drafts: the local backup of a save the service or the offline store
// refused. They live in local storage, shared by every tab of the profile, so
// each rule here is about not deleting what another tab wrote and not writing
// for an account that was signed out elsewhere.

export const CONFLICT_DRAFT_PREFIX = 'vantrel:conflict-draft:';
const REVOCATION_PREFIX = 'vantrel:conflict-draft-revocation:';
/** Drafts of the local library are sealed; such values carry this prefix and are never parsed here. */
export const SEALED_DRAFT_PREFIX = 'vantrel-encrypted-v1:';

export interface ConflictDraft extends SavedSnapshot {
  conflict: boolean;
  /** Only in unscoped drafts: the account that wrote it. */
  owner?: string;
}

/** The marker a writer saw when it started: a value, null (none stored), or undefined (no storage). */
export type RevocationMarker = string | null | undefined;

let currentOwner: string | null = null;
let previousOwner: string | null = null;
let ownerEverSet = false;
// Per account: unscoped keys and the values this page wrote or adopted there.
const pageWritten = new Map<string, Map<string, Set<string>>>();

export function draftStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function conflictDraftKey(docId: string, account?: string | null): string {
  return account ? `${CONFLICT_DRAFT_PREFIX}${encodeURIComponent(account)}:${docId}` : `${CONFLICT_DRAFT_PREFIX}${docId}`;
}

export function conflictDraftRevocationKey(account: string): string {
  return `${REVOCATION_PREFIX}${encodeURIComponent(account)}`;
}

export function getConflictDraftOwner(): string | null {
  return currentOwner;
}

export function setConflictDraftOwner(account: string | null): void {
  if (account) {
    currentOwner = account;
    previousOwner = null;
    ownerEverSet = true;
  } else if (currentOwner) {
    previousOwner = currentOwner;
    currentOwner = null;
  }
}

export function readConflictDraftRevocation(account: string): RevocationMarker {
  const storage = draftStorage();
  if (!storage) return undefined;
  try {
    return storage.getItem(conflictDraftRevocationKey(account));
  } catch {
    return undefined;
  }
}

export function canWriteConflictDraft(account: string | null | undefined, markerSeen: RevocationMarker): boolean {
  if (!account || markerSeen === undefined) return false;
  if (ownerEverSet && account !== currentOwner && account !== previousOwner) return false;
  return readConflictDraftRevocation(account) === markerSeen;
}

/** Reads a stored value, or null when storage is unavailable or refuses. */
export function readStored(key: string): string | null {
  try {
    return draftStorage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Removes a stored value only while it still holds what the caller expects. */
export function removeIfUnchanged(key: string, expected: string): void {
  try {
    const storage = draftStorage();
    if (storage && storage.getItem(key) === expected) storage.removeItem(key);
  } catch {
    // Storage refused: the value stays, which loses nothing.
  }
}

/** A stored draft's fields, or null when the text is not a usable draft. */
export function parseConflictDraft(text: string | null): ConflictDraft | null {
  if (!text || text.startsWith(SEALED_DRAFT_PREFIX)) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!value || typeof value !== 'object') return null;
  const draft = value as Record<string, unknown>;
  if (typeof draft.title !== 'string' || typeof draft.content !== 'string' || typeof draft.theme !== 'string') return null;
  if (typeof draft.revision !== 'number') return null;
  const text_ = (field: string, fallback: string) => (typeof draft[field] === 'string' ? (draft[field] as string) : fallback);
  return {
    title: draft.title,
    content: draft.content,
    theme: draft.theme,
    coverMode: text_('coverMode', 'default'),
    coverRatio: text_('coverRatio', '2.35:1'),
    coverImageSource: text_('coverImageSource', ''),
    coverPrompt: text_('coverPrompt', ''),
    revision: draft.revision,
    conflict: draft.conflict !== false,
    ...(typeof draft.owner === 'string' ? { owner: draft.owner } : {}),
  };
}

function rememberPageValue(account: string, key: string, value: string): void {
  let keys = pageWritten.get(account);
  if (!keys) pageWritten.set(account, (keys = new Map()));
  let values = keys.get(key);
  if (!values) keys.set(key, (values = new Set()));
  values.add(value);
}

/** Records an unscoped value this page wrote for an account, so a sign-out here can clear it. */
export function notePageDraftValue(account: string, key: string, value: string): void {
  rememberPageValue(account, key, value);
}

/**
 * Adopts a legacy unscoped draft for an account: remembers it as this page's
 * and, while allowed, rewrites it with its owner. Answers what storage holds.
 */
export function stampConflictDraftOwner(account: string, docId: string, value: string, markerSeen: RevocationMarker): string | null {
  const key = conflictDraftKey(docId);
  rememberPageValue(account, key, value);
  const draft = parseConflictDraft(value);
  if (draft && canWriteConflictDraft(account, markerSeen) && readStored(key) === value) {
    const stamped = JSON.stringify({ ...draft, owner: account });
    try {
      draftStorage()?.setItem(key, stamped);
      rememberPageValue(account, key, stamped);
      if (readConflictDraftRevocation(account) !== markerSeen) removeIfUnchanged(key, stamped);
    } catch {
      // Storage refused the rewrite: the unstamped draft stays as it was.
    }
  }
  return readStored(key);
}

function storedKeys(storage: Storage): string[] {
  const keys: string[] = [];
  for (let index = 0; index < storage.length; index += 1) {
    const key = storage.key(index);
    if (key !== null) keys.push(key);
  }
  return keys;
}

function isUnscopedKey(key: string): boolean {
  return key.startsWith(CONFLICT_DRAFT_PREFIX) && !key.slice(CONFLICT_DRAFT_PREFIX.length).includes(':');
}

/** Removes the unscoped drafts that belong to an account, or that this page wrote for it. */
export function clearConflictDrafts(account: string): void {
  const storage = draftStorage();
  const written = pageWritten.get(account);
  pageWritten.delete(account);
  if (!storage) return;
  try {
    for (const key of storedKeys(storage).filter(isUnscopedKey)) {
      const value = storage.getItem(key);
      if (value === null) continue;
      // A sealed draft cannot be read without its key and is the only copy of a refused save.
      if (value.startsWith(SEALED_DRAFT_PREFIX)) continue;
      const owner = parseConflictDraft(value)?.owner;
      if (!owner || owner === account || written?.get(key)?.has(value)) storage.removeItem(key);
    }
  } catch {
    // Storage refused: nothing more can be removed now.
  }
}

function randomMarker(): string {
  return Array.from(crypto.getRandomValues(new Uint8Array(16)), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

function writeMarker(account: string): boolean {
  try {
    const storage = draftStorage();
    if (!storage) return false;
    storage.setItem(conflictDraftRevocationKey(account), randomMarker());
    return true;
  } catch {
    return false;
  }
}

/**
 * Signs an account's drafts out of this browser profile: writers that started
 * before can no longer write, and the account's readable drafts are removed.
 * Sealed drafts stay, since nobody can read them without the key.
 */
export function revokeConflictDrafts(account: string): void {
  if (currentOwner === account) currentOwner = null;
  if (previousOwner === account) previousOwner = null;
  const markerWritten = writeMarker(account);
  const storage = draftStorage();
  if (storage) {
    const scopedPrefix = `${CONFLICT_DRAFT_PREFIX}${encodeURIComponent(account)}:`;
    try {
      for (const key of storedKeys(storage)) {
        if (!key.startsWith(scopedPrefix)) continue;
        if (storage.getItem(key)?.startsWith(SEALED_DRAFT_PREFIX)) continue;
        storage.removeItem(key);
      }
    } catch {
      // Storage refused: the marker still stops every writer.
    }
  }
  clearConflictDrafts(account);
  if (!markerWritten) writeMarker(account);
}

/** Hands the account guard of the frame this store. */
export function registerConflictDraftStore(): void {
  registerConflictDraftLink({
    setOwner: setConflictDraftOwner,
    revocationKey: conflictDraftRevocationKey,
    clear: clearConflictDrafts,
    revoke: revokeConflictDrafts,
  });
}

/** Tests start each case from a page that has seen no account. */
export function resetConflictDraftState(): void {
  currentOwner = null;
  previousOwner = null;
  ownerEverSet = false;
  pageWritten.clear();
}
