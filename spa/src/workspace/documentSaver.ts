import { ApiError } from '../frame/api/apiError';
import { releaseUnusedImages, uploadImage, type UploadedImage } from '../frame/api/operations/images';
import { updateDocument, type Document } from '../frame/api/operations/library';
import { pastedImageFile } from '../editor/paste/pastedImages';
import {
  canWriteConflictDraft,
  conflictDraftKey,
  getConflictDraftOwner,
  notePageDraftValue,
  parseConflictDraft,
  readConflictDraftRevocation,
  readStored,
  removeIfUnchanged,
  draftStorage,
  stampConflictDraftOwner,
  SEALED_DRAFT_PREFIX,
  type RevocationMarker,
} from './conflictDrafts';
import { openDraft, sealDraft } from './draftSealing';
import {
  coverOf,
  fieldsOf,
  sameFields,
  SNAPSHOT_FIELDS,
  type CoverFields,
  type SavedSnapshot,
  type SnapshotPatch,
} from './savedSnapshot';

export type DocumentSaveState = 'idle' | 'saving' | 'saved' | 'backed-up' | 'failed' | 'conflict';

export const AUTOSAVE_DELAY_MS = 800;
const REVISION_CONFLICT = 'document_revision_conflict';

interface CoverUpload {
  promise: Promise<UploadedImage>;
  /** Running cover saves that wait for this upload. */
  users: number;
  image: UploadedImage | null;
}

interface WrittenDraft {
  /** The draft's fields and conflict flag, as JSON, to skip rewriting an equal draft. */
  draft: string;
  key: string;
  value: string;
}

interface Entry {
  pending: SavedSnapshot;
  coverUploads: Map<string, CoverUpload>;
  timer: ReturnType<typeof setTimeout> | null;
  dirty: boolean;
  titleDirty: boolean;
  inFlight: Promise<boolean> | null;
  forceVersion: boolean;
  revisionConflict: boolean;
  written: WrittenDraft | null;
  /** Edits were made whose text the editor has not handed over yet (see `markEdited`). */
  stale: boolean;
}

interface StatusRecord {
  state: DocumentSaveState;
  errorCode?: string;
}

export interface DocumentSaverOptions {
  /** The signed-in account; without one, the current draft owner. */
  account?: string | null;
  /** Called after a save that included a title change. */
  onTitleSaved?: (docId: string) => void;
  /** Called with each document the service or the store answered a save with. */
  onSaved?: (document: Document) => void;
}

function isRevisionConflict(failure: unknown): boolean {
  if (failure instanceof ApiError) return failure.code === REVISION_CONFLICT;
  return failure instanceof Error && failure.message === REVISION_CONFLICT;
}

function codeOf(failure: unknown): string | undefined {
  const code = (failure as { code?: unknown } | null)?.code;
  return typeof code === 'string' ? code : undefined;
}

function draftJson(snapshot: SavedSnapshot, conflict: boolean, owner?: string): string {
  return JSON.stringify({ ...fieldsOf(snapshot), revision: snapshot.revision, conflict, ...(owner ? { owner } : {}) });
}

function codedFailure(code: string): Error {
  return Object.assign(new Error(code), { code });
}

/**
 * The editor page's autosave: one entry per open document, written 800 ms
 * after the last edit with the revision it is based on. A refused write
 * leaves a conflict draft in local storage, so that nothing typed is lost.
 */
export class DocumentSaver {
  readonly account: string | null;
  private readonly markerSeen: RevocationMarker;
  private readonly onTitleSaved: (docId: string) => void;
  private readonly onSaved: (document: Document) => void;
  private readonly entries = new Map<string, Entry>();
  private readonly statuses = new Map<string, StatusRecord>();
  private readonly listeners = new Set<() => void>();
  private readonly editSources = new Map<string, () => void>();

  constructor(options: DocumentSaverOptions = {}) {
    this.account = options.account ?? getConflictDraftOwner();
    this.markerSeen = this.account ? readConflictDraftRevocation(this.account) : undefined;
    this.onTitleSaved = options.onTitleSaved ?? (() => undefined);
    this.onSaved = options.onSaved ?? (() => undefined);
  }

  /** Calls the listener after every change of a status, an entry or its pending copy. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private notify(): void {
    for (const listener of this.listeners) listener();
  }

  private setStatus(docId: string, state: DocumentSaveState, errorCode?: string): void {
    this.statuses.set(docId, errorCode === undefined ? { state } : { state, errorCode });
    this.notify();
  }

  private isCurrent(docId: string, entry: Entry): boolean {
    return this.entries.get(docId) === entry;
  }

  status(docId: string): DocumentSaveState {
    return this.statuses.get(docId)?.state ?? 'idle';
  }

  errorCode(docId: string): string | undefined {
    return this.statuses.get(docId)?.errorCode;
  }

  isDirty(docId: string): boolean {
    const entry = this.entries.get(docId);
    return Boolean(entry?.dirty || entry?.stale);
  }

  isSaving(docId: string): boolean {
    return Boolean(this.entries.get(docId)?.inFlight);
  }

  has(docId: string): boolean {
    return this.entries.has(docId);
  }

  peek(docId: string): SavedSnapshot | null {
    const entry = this.entries.get(docId);
    return entry ? { ...entry.pending } : null;
  }

  /** The pending snapshot with the editor's latest text handed over first (see `setEditSource`). */
  peekCurrent(docId: string): SavedSnapshot | null {
    const entry = this.entries.get(docId);
    if (entry) this.collectEdits(docId, entry);
    return this.peek(docId);
  }

  getCover(docId: string): CoverFields | null {
    const entry = this.entries.get(docId);
    return entry ? coverOf(entry.pending) : null;
  }

  private newEntry(snapshot: SavedSnapshot): Entry {
    return {
      pending: { ...snapshot },
      coverUploads: new Map(),
      timer: null,
      dirty: false,
      titleDirty: false,
      inFlight: null,
      forceVersion: false,
      revisionConflict: false,
      written: null,
      stale: false,
    };
  }

  /** Starts an entry from a loaded document, or from the draft a refused save left. */
  async seed(docId: string, snapshot: SavedSnapshot): Promise<void> {
    const existing = this.entries.get(docId);
    if (existing) {
      if (!existing.dirty && !existing.inFlight && snapshot.revision >= existing.pending.revision) {
        existing.pending = { ...snapshot };
        this.notify();
      }
      return;
    }
    const entry = this.newEntry(snapshot);
    this.entries.set(docId, entry);
    await this.adoptDraft(docId, entry);
    this.notify();
  }

  private async adoptDraft(docId: string, entry: Entry): Promise<void> {
    const account = this.account;
    if (!account || !canWriteConflictDraft(account, this.markerSeen)) return;
    const scopedKey = conflictDraftKey(docId, account);
    const unscopedKey = conflictDraftKey(docId);
    let key = scopedKey;
    let stored = readStored(scopedKey);
    if (stored === null) {
      key = unscopedKey;
      stored = readStored(unscopedKey);
    }
    if (stored === null) return;
    const sealed = stored.startsWith(SEALED_DRAFT_PREFIX);
    const text = sealed ? await openDraft(account, stored) : stored;
    if (!this.isCurrent(docId, entry) || text === null) return;
    const draft = parseConflictDraft(text);
    if (!draft || (draft.owner !== undefined && draft.owner !== account)) return;
    // A sealed value cannot be rewritten in place; it is only remembered as this page's.
    if (key === unscopedKey) {
      if (sealed) notePageDraftValue(account, unscopedKey, stored);
      else stored = stampConflictDraftOwner(account, docId, stored, this.markerSeen);
    }

    entry.pending = { ...fieldsOf({ ...draft }), revision: draft.revision } as SavedSnapshot;
    entry.dirty = true;
    entry.revisionConflict = draft.conflict;
    const draftFields = draftJson(entry.pending, draft.conflict);
    entry.written = stored === null ? null : { draft: draftFields, key, value: stored };
    if (key === unscopedKey && stored !== null) this.moveToScopedKey(entry, scopedKey, sealed ? stored : draftFields);
    this.setStatus(docId, draft.conflict ? 'conflict' : 'backed-up');
  }

  private moveToScopedKey(entry: Entry, scopedKey: string, value: string): void {
    const previous = entry.written!;
    try {
      const storage = draftStorage();
      if (!storage) return;
      storage.setItem(scopedKey, value);
    } catch {
      return; // The unscoped draft stays where it is.
    }
    if (!canWriteConflictDraft(this.account, this.markerSeen)) {
      removeIfUnchanged(scopedKey, value);
      return;
    }
    entry.written = { draft: previous.draft, key: scopedKey, value };
    removeIfUnchanged(previous.key, previous.value);
  }

  queue(docId: string, patch: SnapshotPatch): void {
    const entry = this.entries.get(docId);
    if (!entry) return;
    let changed = false;
    for (const field of SNAPSHOT_FIELDS) {
      const value = patch[field];
      if (value === undefined || value === entry.pending[field]) continue;
      entry.pending[field] = value;
      changed = true;
      if (field === 'title') entry.titleDirty = true;
    }
    if (!changed) return;
    entry.dirty = true;
    this.restartTimer(docId, entry);
    this.notify();
  }

  /**
   * Writing a large body as Markdown on every key would cost more than a frame,
   * so the editor may only say that something changed; the source hands the
   * text over (through `queue`) when a save is about to send it.
   */
  setEditSource(docId: string, collect: (() => void) | null): void {
    if (collect) this.editSources.set(docId, collect);
    else this.editSources.delete(docId);
  }

  /** Counts as an edit for the autosave timer; the text comes from the edit source when saving. */
  markEdited(docId: string): void {
    const entry = this.entries.get(docId);
    if (!entry) return;
    const wasClean = !entry.dirty && !entry.stale;
    entry.stale = true;
    this.restartTimer(docId, entry);
    if (wasClean) this.notify();
  }

  private collectEdits(docId: string, entry: Entry): void {
    if (!entry.stale) return;
    entry.stale = false;
    this.editSources.get(docId)?.();
  }

  private restartTimer(docId: string, entry: Entry): void {
    this.cancelTimer(entry);
    entry.timer = setTimeout(() => {
      entry.timer = null;
      void this.flush(docId);
    }, AUTOSAVE_DELAY_MS);
  }

  private cancelTimer(entry: Entry): void {
    if (entry.timer !== null) clearTimeout(entry.timer);
    entry.timer = null;
  }

  /** Saves now; true when the document is clean afterwards. */
  flush(docId: string): Promise<boolean> {
    const entry = this.entries.get(docId);
    if (!entry) return Promise.resolve(true);
    if (entry.inFlight) {
      this.cancelTimer(entry);
      return entry.inFlight;
    }
    this.collectEdits(docId, entry);
    this.cancelTimer(entry);
    if (!entry.dirty) return Promise.resolve(true);
    const running = this.saveLoop(docId, entry).finally(() => {
      if (entry.inFlight === running) entry.inFlight = null;
      this.notify();
    });
    entry.inFlight = running;
    return running;
  }

  async flushAll(): Promise<boolean> {
    const results = await Promise.all([...this.entries.keys()].map((docId) => this.flush(docId)));
    return results.every(Boolean);
  }

  private async saveLoop(docId: string, entry: Entry): Promise<boolean> {
    let titleSaved = false;
    for (;;) {
      const copy = { ...entry.pending };
      titleSaved ||= entry.titleDirty;
      this.setStatus(docId, 'saving');
      let document: Document;
      try {
        ({ document } = await updateDocument(docId, {
          ...fieldsOf(copy),
          expectedRevision: copy.revision,
          forceVersion: entry.forceVersion,
        }));
      } catch (failure) {
        if (!this.isCurrent(docId, entry)) return false;
        return this.recordFailure(docId, entry, failure);
      }
      // A late answer for an entry that was replaced or dropped changes nothing.
      if (!this.isCurrent(docId, entry)) return true;
      this.onSaved(document);
      entry.pending.revision = document.revision;
      entry.forceVersion = false;
      entry.revisionConflict = false;
      this.collectEdits(docId, entry);
      this.cancelTimer(entry);
      if (!sameFields(entry.pending, copy)) continue;
      entry.dirty = false;
      entry.titleDirty = false;
      this.deleteDraft(entry);
      this.releaseUnreferencedCovers(entry);
      this.setStatus(docId, 'saved');
      if (titleSaved) this.onTitleSaved(docId);
      return true;
    }
  }

  private async recordFailure(docId: string, entry: Entry, failure: unknown): Promise<false> {
    const conflict = isRevisionConflict(failure);
    entry.revisionConflict = conflict;
    const written = await this.writeDraft(docId, entry, conflict);
    if (!this.isCurrent(docId, entry)) return false;
    this.setStatus(docId, conflict ? 'conflict' : written ? 'backed-up' : 'failed', codeOf(failure));
    return false;
  }

  private async writeDraft(docId: string, entry: Entry, conflict: boolean): Promise<boolean> {
    const account = this.account;
    if (!account || !canWriteConflictDraft(account, this.markerSeen)) return false;
    const draft = draftJson(entry.pending, conflict);
    const previous = entry.written;
    if (previous && previous.draft === draft && readStored(previous.key) === previous.value) return true;
    const key = conflictDraftKey(docId, account);
    let value: string;
    try {
      value = await sealDraft(account, draft);
    } catch {
      return false; // The local library is locked: a draft is never written unsealed.
    }
    // Checked after sealing, right before the write: a sign-out may have happened meanwhile.
    if (!this.isCurrent(docId, entry) || !canWriteConflictDraft(account, this.markerSeen)) return false;
    try {
      const storage = draftStorage();
      if (!storage) return false;
      storage.setItem(key, value);
    } catch {
      return this.writeUnscopedFallback(entry, key, draft, conflict);
    }
    if (readConflictDraftRevocation(account) !== this.markerSeen) {
      removeIfUnchanged(key, value);
      return false;
    }
    entry.written = { draft, key, value };
    if (previous && previous.key !== key) removeIfUnchanged(previous.key, previous.value);
    return true;
  }

  /** Storage is full: overwrite the legacy draft this saver still uses, else give up on drafts. */
  private async writeUnscopedFallback(entry: Entry, scopedKey: string, draft: string, conflict: boolean): Promise<boolean> {
    const account = this.account!;
    const previous = entry.written;
    const usable = previous && previous.key !== scopedKey && readStored(scopedKey) === null && readStored(previous.key) === previous.value;
    if (usable) {
      try {
        const value = await sealDraft(account, draftJson(entry.pending, conflict, account));
        if (canWriteConflictDraft(account, this.markerSeen) && readStored(previous.key) === previous.value) {
          draftStorage()!.setItem(previous.key, value);
          if (readConflictDraftRevocation(account) !== this.markerSeen) {
            removeIfUnchanged(previous.key, value);
            return false;
          }
          notePageDraftValue(account, previous.key, value);
          entry.written = { draft, key: previous.key, value };
          return true;
        }
      } catch {
        // Fall through: no draft could be kept.
      }
    }
    entry.written = null;
    if (previous) removeIfUnchanged(previous.key, previous.value);
    return false;
  }

  /** Removes the draft only while it still holds what this saver wrote, so another tab's newer draft survives. */
  private deleteDraft(entry: Entry): void {
    if (entry.written) removeIfUnchanged(entry.written.key, entry.written.value);
    entry.written = null;
  }

  private isReferenced(entry: Entry, url: string): boolean {
    return entry.pending.coverImageSource === url || entry.pending.content.includes(url);
  }

  /** Releases finished cover uploads that pending no longer uses and no running save waits for. */
  private releaseUnreferencedCovers(entry: Entry, keepReferenced = true): void {
    const released: string[] = [];
    for (const [dataUrl, upload] of entry.coverUploads) {
      if (upload.users > 0 || !upload.image) continue;
      if (keepReferenced && this.isReferenced(entry, upload.image.url)) continue;
      entry.coverUploads.delete(dataUrl);
      released.push(upload.image.key);
    }
    if (released.length > 0) releaseUnusedImages(released).catch(() => undefined);
  }

  async saveCover(docId: string, cover: CoverFields, signal?: AbortSignal): Promise<CoverFields> {
    const entry = this.entries.get(docId);
    if (!entry) throw codedFailure('document_not_loaded');
    signal?.throwIfAborted();
    let source = cover.coverImageSource;
    let upload: CoverUpload | null = null;
    if (source.trim().toLowerCase().startsWith('data:')) {
      upload = this.coverUpload(entry, source);
      upload.users += 1;
    }
    try {
      if (upload) source = (await upload.promise).url;
      signal?.throwIfAborted();
      if (!this.isCurrent(docId, entry)) throw codedFailure('document_not_loaded');
      this.queue(docId, { ...cover, coverImageSource: source });
      if (!(await this.flush(docId))) throw codedFailure('document_save_failed');
      return coverOf(entry.pending);
    } finally {
      if (upload) {
        upload.users -= 1;
        this.releaseUnreferencedCovers(entry);
      }
    }
  }

  /** One upload per data URL, shared by concurrent saves; a failed one is forgotten so the next save retries. */
  private coverUpload(entry: Entry, dataUrl: string): CoverUpload {
    const known = entry.coverUploads.get(dataUrl);
    if (known) return known;
    const file = pastedImageFile(dataUrl, 0);
    if (!file) throw codedFailure('document_cover_invalid');
    const upload: CoverUpload = { promise: Promise.resolve(null as never), users: 0, image: null };
    upload.promise = uploadImage(file, { purpose: 'persistent' }).then(
      (image) => {
        upload.image = image;
        return image;
      },
      (failure: unknown) => {
        if (entry.coverUploads.get(dataUrl) === upload) entry.coverUploads.delete(dataUrl);
        throw failure;
      },
    );
    entry.coverUploads.set(dataUrl, upload);
    return upload;
  }

  /** Undoes a failed rename from the documents panel. */
  async rollbackTitle(docId: string, attemptedTitle: string, before: SavedSnapshot, wasDirty: boolean): Promise<void> {
    const entry = this.entries.get(docId);
    if (!entry || entry.inFlight || entry.pending.title !== attemptedTitle) return;
    entry.pending.title = before.title;
    entry.dirty = wasDirty || entry.pending.revision !== before.revision || !sameFields(entry.pending, before);
    if (entry.dirty) {
      const written = await this.writeDraft(docId, entry, entry.revisionConflict);
      if (!this.isCurrent(docId, entry)) return;
      this.setStatus(docId, entry.revisionConflict ? 'conflict' : written ? 'backed-up' : 'failed');
      return;
    }
    this.cancelTimer(entry);
    entry.titleDirty = false;
    this.deleteDraft(entry);
    this.setStatus(docId, 'idle');
  }

  /** Swaps a local image URL for its uploaded URL; this is no edit, so nothing becomes dirty. */
  applyImageMapping(docId: string, from: string, to: string): boolean {
    const entry = this.entries.get(docId);
    if (!entry || !from || from === to) return false;
    let changed = false;
    if (entry.pending.content.includes(from)) {
      entry.pending.content = entry.pending.content.split(from).join(to);
      changed = true;
    }
    if (entry.pending.coverImageSource === from) {
      entry.pending.coverImageSource = to;
      changed = true;
    }
    for (const upload of entry.coverUploads.values()) {
      if (upload.image?.url === from) {
        upload.image = { ...upload.image, url: to };
        changed = true;
      }
    }
    if (changed) this.notify();
    return changed;
  }

  /** Saves, then lets the document go when it is clean. */
  async forget(docId: string): Promise<void> {
    const clean = await this.flush(docId);
    const entry = this.entries.get(docId);
    if (!clean || !entry || entry.dirty || entry.inFlight) return;
    this.entries.delete(docId);
    this.releaseUnreferencedCovers(entry);
    this.statuses.delete(docId);
    this.notify();
  }

  /** The document was deleted: forget it now, with its draft and its finished cover uploads. */
  drop(docId: string): void {
    const entry = this.entries.get(docId);
    if (entry) {
      this.entries.delete(docId);
      this.cancelTimer(entry);
      this.deleteDraft(entry);
      this.releaseUnreferencedCovers(entry, false);
    }
    this.statuses.delete(docId);
    this.notify();
  }

  /** Saves merged fields over a newer revision (the conflict dialog's choice). */
  overwrite(docId: string, revision: number, patch: SnapshotPatch): Promise<boolean> {
    const entry = this.entries.get(docId);
    if (!entry || !(revision > 0)) return Promise.resolve(false);
    Object.assign(entry.pending, patch, { revision });
    entry.dirty = true;
    entry.forceVersion = true;
    this.setStatus(docId, 'saving');
    if (entry.inFlight) return entry.inFlight.then(() => this.flush(docId));
    return this.flush(docId);
  }

  /** Takes the service's copy as the truth: a clean entry, no draft. */
  acceptRemote(docId: string, snapshot: SavedSnapshot): void {
    const old = this.entries.get(docId);
    const entry = this.newEntry(snapshot);
    if (old) {
      this.cancelTimer(old);
      this.deleteDraft(old);
      entry.coverUploads = old.coverUploads;
    }
    this.entries.set(docId, entry);
    this.releaseUnreferencedCovers(entry);
    this.setStatus(docId, 'saved');
  }

  /** The page goes away: save what is dirty once more, then release what is unused. */
  async dispose(): Promise<void> {
    for (const entry of this.entries.values()) this.cancelTimer(entry);
    await this.flushAll();
    for (const entry of this.entries.values()) this.releaseUnreferencedCovers(entry);
  }
}
