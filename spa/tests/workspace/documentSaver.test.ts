import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  configureDesktopLocalMode,
  leaveDesktopLocalMode,
  lockDesktopLocalMode,
  unlockDesktopLocalMode,
} from '../../src/library/localMode/localMode';
import {
  conflictDraftKey,
  conflictDraftRevocationKey,
  resetConflictDraftState,
  revokeConflictDrafts,
  setConflictDraftOwner,
} from '../../src/workspace/conflictDrafts';
import { AUTOSAVE_DELAY_MS, DocumentSaver } from '../../src/workspace/documentSaver';
import { snapshotOf } from '../../src/workspace/savedSnapshot';
import { useStore } from '../library/harness';
import { FakeService, refusableStorage } from './fakeService';

const ACCOUNT = 'ada@1';
const DOC = 'doc-1';
const PNG = 'data:image/png;base64,iVBORw0KGgo=';
const GIF = 'data:image/gif;base64,R0lGODlh';

let service: FakeService;
let storage: ReturnType<typeof refusableStorage>;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  storage = refusableStorage();
  vi.stubGlobal('localStorage', storage.storage);
  resetConflictDraftState();
  setConflictDraftOwner(ACCOUNT);
  service = new FakeService();
  service.put(DOC, { title: 'T', content: 'loaded', revision: 1 });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const loaded = (revision = 1, content = 'loaded') => snapshotOf({ title: 'T', content, revision });

async function seeded(account: string = ACCOUNT, snapshot = loaded()): Promise<DocumentSaver> {
  const saver = new DocumentSaver({ account });
  await saver.seed(DOC, snapshot);
  return saver;
}

const storedDraft = (account?: string) => {
  const text = localStorage.getItem(conflictDraftKey(DOC, account));
  return text === null ? null : (JSON.parse(text) as Record<string, unknown>);
};

describe('DocumentSaver', () => {
  it('sends one save 800 ms after the last of 3 s of keys, based on the loaded revision', async () => {
    const saver = await seeded();
    for (let elapsed = 0; elapsed < 3000; elapsed += 100) {
      saver.queue(DOC, { content: `typed ${elapsed}` });
      await vi.advanceTimersByTimeAsync(100);
    }
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS - 101);
    expect(service.writes()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(saver.status(DOC)).toBe('saved'));
    expect(service.writes()).toHaveLength(1);
    expect(service.writes()[0].body).toMatchObject({ content: 'typed 2900', expectedRevision: 1, forceVersion: false });
    expect(saver.peek(DOC)!.revision).toBe(2);
  });

  it('saves an edit made during a save afterwards, with the revision the first answer gave', async () => {
    const saver = await seeded();
    const release = service.holdWrites();
    saver.queue(DOC, { content: 'first' });
    const first = saver.flush(DOC);
    await vi.waitFor(() => expect(service.writes()).toHaveLength(1));
    saver.queue(DOC, { title: 'Renamed' });
    expect(saver.flush(DOC)).toBe(first);
    release();
    await expect(first).resolves.toBe(true);
    expect(service.writes().map((write) => [write.body!.expectedRevision, write.body!.title])).toEqual([
      [1, 'T'],
      [2, 'Renamed'],
    ]);
    expect(service.maxConcurrentWrites).toBe(1);
    expect([saver.isDirty(DOC), saver.peek(DOC)!.revision]).toEqual([false, 3]);
  });

  it('hands each answer to the document query, so a reopened pane starts from what was saved', async () => {
    const answers: Array<[number, string]> = [];
    const saver = new DocumentSaver({ account: ACCOUNT, onSaved: (document) => answers.push([document.revision, document.content]) });
    await saver.seed(DOC, loaded());
    saver.queue(DOC, { content: 'first' });
    await saver.flush(DOC);
    saver.queue(DOC, { content: 'second' });
    await saver.flush(DOC);
    expect(answers).toEqual([
      [2, 'first'],
      [3, 'second'],
    ]);
  });

  it('keeps the text of a 409 in a conflict draft that a new page starts from without sending', async () => {
    service.documents.get(DOC)!.revision = 4;
    const saver = await seeded();
    saver.queue(DOC, { content: 'mine' });
    await expect(saver.flush(DOC)).resolves.toBe(false);
    expect([saver.status(DOC), saver.errorCode(DOC), saver.peek(DOC)!.content]).toEqual(['conflict', 'document_revision_conflict', 'mine']);
    expect(storedDraft(ACCOUNT)).toMatchObject({ content: 'mine', revision: 1, conflict: true });
    expect(storedDraft()).toBeNull();

    const next = await seeded();
    expect([next.status(DOC), next.peek(DOC)!.content, next.isDirty(DOC)]).toEqual(['conflict', 'mine', true]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(service.writes()).toHaveLength(1);
  });

  it.each([
    ['works', 'backed-up', false],
    ['refuses writes', 'failed', true],
  ])('a network failure while storage %s leaves %s; Retry saves', async (_, state, refusing) => {
    const saver = await seeded();
    service.down = true;
    storage.refuse(refusing);
    saver.queue(DOC, { content: 'offline words' });
    await expect(saver.flush(DOC)).resolves.toBe(false);
    expect(saver.status(DOC)).toBe(state);
    expect(storedDraft(ACCOUNT)?.conflict ?? null).toBe(refusing ? null : false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(service.writes()).toHaveLength(1);

    service.down = false;
    storage.refuse(false);
    await expect(saver.flush(DOC)).resolves.toBe(true);
    expect([saver.status(DOC), storedDraft(ACCOUNT)]).toEqual(['saved', null]);
  });

  it('keeps the error code of a refused save beside its state', async () => {
    const saver = await seeded();
    vi.stubGlobal('fetch', async () => new Response(JSON.stringify({ error: 'Full', code: 'storage_quota_exceeded' }), { status: 413 }));
    saver.queue(DOC, { content: 'x' });
    await saver.flush(DOC);
    expect([saver.status(DOC), saver.errorCode(DOC)]).toEqual(['backed-up', 'storage_quota_exceeded']);
  });

  it.each([
    ['another account', { owner: 'eve@2' }, 'loaded', 'idle'],
    ['no owner', {}, 'legacy words', 'backed-up'],
  ])('a legacy unscoped draft of %s', async (_, owner, content, state) => {
    const legacy = JSON.stringify({ title: 'T', content: 'legacy words', theme: '', revision: 1, conflict: false, ...owner });
    localStorage.setItem(conflictDraftKey(DOC), legacy);
    const saver = await seeded();
    expect([saver.peek(DOC)!.content, saver.status(DOC)]).toEqual([content, state]);
    if (state === 'idle') {
      expect(localStorage.getItem(conflictDraftKey(DOC))).toBe(legacy);
      return;
    }
    expect(storedDraft()).toBeNull();
    expect(storedDraft(ACCOUNT)).toMatchObject({ content: 'legacy words', conflict: false });
  });

  it('stops writing drafts once another tab signed the account out, and keeps what that tab wrote', async () => {
    const saver = await seeded();
    service.down = true;
    saver.queue(DOC, { content: 'one' });
    await saver.flush(DOC);
    expect(storedDraft(ACCOUNT)).toMatchObject({ content: 'one' });

    // Another tab overwrites the draft; this tab's later clean save must not delete it.
    const theirs = JSON.stringify({ title: 'T', content: 'theirs', theme: '', revision: 1, conflict: false });
    localStorage.setItem(conflictDraftKey(DOC, ACCOUNT), theirs);
    service.down = false;
    await saver.flush(DOC);
    expect(localStorage.getItem(conflictDraftKey(DOC, ACCOUNT))).toBe(theirs);

    // Another tab signs out: a new marker, and the account's drafts removed there.
    localStorage.setItem(conflictDraftRevocationKey(ACCOUNT), '0123456789abcdef0123456789abcdef');
    localStorage.removeItem(conflictDraftKey(DOC, ACCOUNT));
    service.down = true;
    saver.queue(DOC, { content: 'two' });
    await saver.flush(DOC);
    expect([saver.status(DOC), storedDraft(ACCOUNT)]).toEqual(['failed', null]);
  });

  it('revoking an account writes a fresh marker and removes its drafts and the legacy ones it owned', () => {
    localStorage.setItem(conflictDraftKey(DOC, ACCOUNT), '{}');
    localStorage.setItem(conflictDraftKey('legacy'), JSON.stringify({ title: '', content: '', theme: '', revision: 1, owner: ACCOUNT }));
    localStorage.setItem(conflictDraftKey('other'), JSON.stringify({ title: '', content: '', theme: '', revision: 1, owner: 'eve@2' }));
    revokeConflictDrafts(ACCOUNT);
    expect(localStorage.getItem(conflictDraftRevocationKey(ACCOUNT))).toMatch(/^[0-9a-f]{32}$/);
    expect([conflictDraftKey(DOC, ACCOUNT), conflictDraftKey('legacy'), conflictDraftKey('other')].map((key) => localStorage.getItem(key) !== null)).toEqual([
      false,
      false,
      true,
    ]);
  });

  it('ignores a late answer once acceptRemote replaced the entry', async () => {
    const saver = await seeded();
    const release = service.holdWrites();
    saver.queue(DOC, { content: 'local' });
    const saving = saver.flush(DOC);
    await vi.waitFor(() => expect(service.writes()).toHaveLength(1));
    saver.acceptRemote(DOC, loaded(7, 'remote'));
    release();
    await saving;
    expect([saver.peek(DOC), saver.isDirty(DOC), saver.status(DOC)]).toEqual([loaded(7, 'remote'), false, 'saved']);
  });

  it('ignores a late failure once the document was dropped and seeded again', async () => {
    const saver = await seeded();
    const release = service.holdWrites();
    saver.queue(DOC, { content: 'local' });
    const saving = saver.flush(DOC);
    await vi.waitFor(() => expect(service.writes()).toHaveLength(1));
    saver.drop(DOC);
    service.down = true;
    await saver.seed(DOC, loaded(3, 'fresh'));
    release();
    await saving;
    expect([saver.peek(DOC)!.content, saver.status(DOC), storedDraft(ACCOUNT)]).toEqual(['fresh', 'idle', null]);
  });

  describe('covers', () => {
    const releases = () => service.requests.filter((request) => request.path === '/api/storage/release-images').map((request) => request.body!.keys);
    const cover = (source: string) => ({ coverMode: 'default', coverRatio: '2.35:1', coverImageSource: source, coverPrompt: '' });

    it('uploads one data URL once for two saves at once, and releases it once replaced', async () => {
      const saver = await seeded();
      const [a, b] = await Promise.all([saver.saveCover(DOC, cover(PNG)), saver.saveCover(DOC, cover(PNG))]);
      expect(service.uploads).toBe(1);
      expect(a.coverImageSource).toBe('https://img.test/u/ada/00000001.png');
      expect(b).toEqual(a);
      await saver.saveCover(DOC, cover(GIF));
      await vi.waitFor(() => expect(releases()).toEqual([['u/ada/00000001.png']]));
      expect(service.documents.get(DOC)!.coverImageSource).toBe('https://img.test/u/ada/00000002.png');
    });

    it.each([
      ['an undecodable data URL', () => seeded().then((saver) => saver.saveCover(DOC, cover('data:image/png;base64,'))), 'document_cover_invalid'],
      ['a document that is not loaded', () => new DocumentSaver({ account: ACCOUNT }).saveCover(DOC, cover(PNG)), 'document_not_loaded'],
    ])('refuses %s', async (_, save, code) => {
      await expect(save()).rejects.toThrow(code);
      expect(service.uploads).toBe(0);
    });

    it('overwrite with revision 0 answers false and sends nothing', async () => {
      const saver = await seeded();
      await expect(saver.overwrite(DOC, 0, { content: 'merged' })).resolves.toBe(false);
      expect(service.writes()).toHaveLength(0);
    });
  });

  describe('the local library', () => {
    const LOCAL = 'local:v1';
    const PASSWORD = 'correct horse battery';

    beforeEach(async () => {
      useStore();
      setConflictDraftOwner(LOCAL);
      await configureDesktopLocalMode(PASSWORD);
      service.down = true;
    });
    afterEach(() => leaveDesktopLocalMode());

    it('seals its drafts, keeps them across lock and leave, and opens them after the next unlock', async () => {
      const saver = await seeded(LOCAL);
      saver.queue(DOC, { content: 'secret words' });
      await saver.flush(DOC);
      expect(saver.status(DOC)).toBe('backed-up');
      const stored = localStorage.getItem(conflictDraftKey(DOC, LOCAL))!;
      expect(stored).toMatch(/^vantrel-encrypted-v1:/);
      expect(stored).not.toContain('secret');

      lockDesktopLocalMode();
      revokeConflictDrafts(LOCAL);
      leaveDesktopLocalMode();
      expect(localStorage.getItem(conflictDraftKey(DOC, LOCAL))).toBe(stored);

      await unlockDesktopLocalMode(PASSWORD);
      setConflictDraftOwner(LOCAL);
      const next = await seeded(LOCAL);
      expect([next.status(DOC), next.peek(DOC)!.content]).toEqual(['backed-up', 'secret words']);
    });

    it('writes no draft while locked', async () => {
      const saver = await seeded(LOCAL);
      lockDesktopLocalMode();
      saver.queue(DOC, { content: 'secret words' });
      await saver.flush(DOC);
      expect([saver.status(DOC), localStorage.getItem(conflictDraftKey(DOC, LOCAL))]).toEqual(['failed', null]);
    });
  });
});

