// The account guard tells the editor's conflict-draft store who owns the page
// and clears an account's drafts when another window signs it out. The store
// registers itself here at boot, so the frame needs no import of the editor.

export interface ConflictDraftLink {
  setOwner(accountId: string | null): void;
  /** The storage key whose change means the account's drafts were revoked elsewhere. */
  revocationKey(accountId: string): string;
  clear(accountId: string): void;
  revoke(accountId: string): void;
}

const inert: ConflictDraftLink = {
  setOwner: () => undefined,
  revocationKey: () => '',
  clear: () => undefined,
  revoke: () => undefined,
};

let link: ConflictDraftLink = inert;

export function registerConflictDraftLink(next: ConflictDraftLink): void {
  link = next;
}

export function conflictDraftLink(): ConflictDraftLink {
  return link;
}
