import { useEffect, useRef, useState, type RefObject } from 'react';
import { joinImageBeforeHeading } from '../editor/markdown/joinImageBeforeHeading';
import { getDocument, type Document } from '../frame/api/operations/library';
import { isDesktopApp } from '../frame/desktop/bridge';
import { DESKTOP_SYNC_EVENT } from '../frame/boot/listeners';
import { listedDesktopConflict } from './conflicts/conflictSources';
import type { DocumentSaver } from './documentSaver';
import { decideRemoteUpdate } from './remoteUpdate';
import { sameFields, snapshotOf } from './savedSnapshot';

interface SyncDetail {
  state?: string;
  conflicts?: number;
}

export interface RemoteUpdateOptions {
  docId: string;
  saver: DocumentSaver;
  /** The saver holds this document (the pane rendered it). */
  seeded: boolean;
  loadedRevision: number | undefined;
  /** The document list's revision of this document (browser). */
  remoteRevision: number | undefined;
  /** The content the editor last reported. */
  lastContent: RefObject<string | null>;
  applyVersion: (document: Document) => void;
  showBanner: () => void;
}

/**
 * Follows changes made elsewhere: in a browser through the document list's
 * revision, in the shell through each finished synchronisation. Answers
 * whether the offline store lists the document as in conflict with the
 * service (shell), with a function to clear that once it was settled.
 */
export function useRemoteUpdates(options: RemoteUpdateOptions): { listedConflict: boolean; clearListedConflict: () => void } {
  const { docId, saver, seeded, remoteRevision } = options;
  const latest = useRef(options);
  latest.current = options;
  const [listedConflict, setListedConflict] = useState(false);

  useEffect(() => {
    if (isDesktopApp() || !seeded || remoteRevision === undefined || saver.isSaving(docId)) return;
    const localRevision = () => saver.peek(docId)?.revision ?? latest.current.loadedRevision ?? 0;
    if (decideRemoteUpdate(localRevision(), remoteRevision, saver.isDirty(docId)) === 'unchanged') return;
    let current = true;
    getDocument(docId).then(
      ({ document }) => {
        if (!current || saver.isSaving(docId)) return;
        const decision = decideRemoteUpdate(localRevision(), document.revision, saver.isDirty(docId));
        if (decision === 'prompt') latest.current.showBanner();
        else if (decision === 'apply') latest.current.applyVersion(document);
      },
      // The next list revision tries again.
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [docId, saver, seeded, remoteRevision]);

  useEffect(() => {
    if (!isDesktopApp() || !seeded) return;
    let current = true;
    const checkConflicts = () =>
      listedDesktopConflict(docId).then(
        (entry) => current && setListedConflict(entry !== null),
        () => undefined,
      );
    void checkConflicts();

    const followStoredCopy = async () => {
      const { document: stored } = await getDocument(docId);
      if (!current || saver.isDirty(docId)) return;
      const pending = saver.peek(docId);
      if (!pending || stored.revision < pending.revision) return;
      const shownContent = latest.current.lastContent.current;
      const editorCurrent = shownContent === null || shownContent === joinImageBeforeHeading(stored.content);
      if (stored.revision === pending.revision && sameFields(snapshotOf(stored), pending) && editorCurrent) return;
      latest.current.applyVersion(stored);
    };
    const onSync = (event: Event) => {
      const detail = (event as CustomEvent<SyncDetail | undefined>).detail;
      if (detail?.state !== 'idle' && detail?.state !== 'error') return;
      if ((detail.conflicts ?? 0) > 0) void checkConflicts();
      if (saver.isDirty(docId)) return;
      followStoredCopy().catch(() => undefined);
    };
    window.addEventListener(DESKTOP_SYNC_EVENT, onSync);
    return () => {
      current = false;
      window.removeEventListener(DESKTOP_SYNC_EVENT, onSync);
    };
  }, [docId, saver, seeded]);

  return { listedConflict, clearListedConflict: () => setListedConflict(false) };
}
