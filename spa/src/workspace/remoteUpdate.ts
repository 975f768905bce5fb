// What an open editor does with a newer version of its document from elsewhere.

export type RemoteUpdateDecision = 'unchanged' | 'prompt' | 'apply';

/** Nothing for an older or equal revision; ask while there are unsaved edits; else apply. */
export function decideRemoteUpdate(localRevision: number, remoteRevision: number, dirty: boolean): RemoteUpdateDecision {
  if (!(remoteRevision > localRevision)) return 'unchanged';
  return dirty ? 'prompt' : 'apply';
}
