// The encrypted local library: sealed rows, locking and unlocking.
import assert from 'node:assert/strict';
import {
  desktopCreateDocument,
  desktopCreateFolder,
  desktopGetDocument,
  desktopGetEditorTabs,
  desktopListDocuments,
  desktopListFolders,
  desktopListLocalTrashedDocuments,
  desktopPutEditorTabs,
  desktopRestoreLocalTrashedDocument,
  desktopSearchDocuments,
  desktopTrashDocument,
  desktopUpdateDocument,
} from '../../src/library/offline/store';
import {
  configureDesktopLocalMode,
  DESKTOP_LOCAL_ACCOUNT_ID,
  lockDesktopLocalMode,
  unlockDesktopLocalMode,
} from '../../src/library/localMode/localMode';
import { select } from './accountRows';
import type { StoreScenario } from './storeScenarios';
import { AWKWARD_TEXT } from './documentScenarios';

const PASSWORD = 'local library password';
const SEALED = /^vantrel-encrypted-v1:/;

export const localLibrary: StoreScenario = {
  name: 'seals the local library, refuses it while locked and reads it back once unlocked',
  async run(db) {
    await configureDesktopLocalMode(PASSWORD);
    const { folder } = await desktopCreateFolder({ name: 'Été' });
    const { document } = await desktopCreateDocument({ title: 'Diary', folderId: folder.folderId });
    const { document: saved } = await desktopUpdateDocument(document.docId, {
      title: 'Diary 日記',
      content: AWKWARD_TEXT,
      expectedRevision: 1,
    });
    const { document: other } = await desktopCreateDocument({ title: 'Scrap', content: 'to the bin' });
    await desktopPutEditorTabs({ tabs: [document.docId], activeDocId: document.docId });

    const stored = await select<Record<string, unknown>>(
      db,
      'SELECT title, theme, content, sync_state, local_revision FROM offline_documents WHERE account_id = $1 AND doc_id = $2',
      DESKTOP_LOCAL_ACCOUNT_ID,
      document.docId,
    );
    assert.match(String(stored[0].title), SEALED);
    assert.match(String(stored[0].content), SEALED);
    assert.deepEqual([stored[0].sync_state, stored[0].local_revision], ['clean', 2]);

    await desktopTrashDocument(other.docId, {});
    const trashed = (await desktopListLocalTrashedDocuments()).documents;
    assert.deepEqual(trashed.map((d) => [d.docId, d.title]), [[other.docId, 'Scrap']]);
    assert.equal((await desktopRestoreLocalTrashedDocument(other.docId)).document.title, 'Scrap');

    lockDesktopLocalMode();
    for (const read of [() => desktopGetDocument(document.docId), () => desktopListDocuments(), () => desktopGetEditorTabs()]) {
      await assert.rejects(read(), { message: 'local_mode_locked' });
    }
    await assert.rejects(unlockDesktopLocalMode('not the password'), { message: 'local_mode_password_invalid' });
    await unlockDesktopLocalMode(PASSWORD);

    assert.deepEqual((await desktopGetDocument(document.docId)).document, saved);
    assert.deepEqual(
      (await desktopListDocuments()).documents.map((d) => [d.title, d.folderId]).sort(),
      [
        ['Diary 日記', folder.folderId],
        ['Scrap', null],
      ],
    );
    assert.deepEqual((await desktopListFolders()).folders.map((f) => f.name), ['Été']);
    assert.deepEqual(await desktopGetEditorTabs(), { tabs: [document.docId], activeDocId: document.docId });
    assert.deepEqual((await desktopSearchDocuments('日本語')).results.map((r) => r.docId), [document.docId]);
  },
};
