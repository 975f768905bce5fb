import { beforeEach, describe, expect, it } from 'vitest';
import {
  isLocalImportAccountId,
  resolveOfflineAccount,
  setSessionAccountReader,
} from '../../src/library/offline/account';
import { openOfflineDatabase, setOfflineDatabaseLoader } from '../../src/library/offline/database';
import { createSerialQueue } from '../../src/library/offline/queue';
import { documentFromRow, openDocumentRow, type DocumentRow } from '../../src/library/offline/rows';
import {
  configureDesktopLocalMode,
  DESKTOP_LOCAL_MODE_SELECTED_KEY,
  encryptDesktopLocalValue,
  lockDesktopLocalMode,
} from '../../src/library/localMode/localMode';
import { useStore } from './harness';

describe('account scope', () => {
  beforeEach(() => {
    useStore();
  });

  it('answers the session account, and refuses a changed owner or a missing session', async () => {
    expect(await resolveOfflineAccount()).toBe('user-1');
    expect(await resolveOfflineAccount('user-1')).toBe('user-1');
    await expect(resolveOfflineAccount('user-2')).rejects.toMatchObject({ code: 'import_account_changed' });
    setSessionAccountReader(async () => null);
    await expect(resolveOfflineAccount()).rejects.toThrow('Desktop session is unavailable');
  });

  it('refuses with local_mode_locked while local mode is selected but locked, even with a session', async () => {
    await configureDesktopLocalMode('a long password');
    expect(await resolveOfflineAccount()).toBe('local:v1');
    lockDesktopLocalMode();
    expect(localStorage.getItem(DESKTOP_LOCAL_MODE_SELECTED_KEY)).toBe('1');
    await expect(resolveOfflineAccount()).rejects.toThrow('local_mode_locked');
  });

  it.each([
    ['local-import:', false],
    ['local-import:x', true],
    ['local-import:' + 'x'.repeat(115), true],
    ['local-import:' + 'x'.repeat(116), false],
    ['local-import:' + 'é'.repeat(57), true],
    ['local-import:' + 'é'.repeat(58), false],
    ['import:abc', false],
  ])('staging id %#: %s is valid = %s', (id, valid) => {
    expect(isLocalImportAccountId(id)).toBe(valid);
  });
});

describe('rows', () => {
  const baseRow: DocumentRow = {
    account_id: 'user-1',
    doc_id: 'd1',
    title: 'T',
    theme: 'minimal',
    content: 'C',
    folder_id: null,
    local_revision: 3,
    base_revision: 2,
    created_at: 'c',
    updated_at: 'u',
    share_json: '{"token":"t","access":"view","requiresPassword":false,"viewCount":1}',
    sync_state: 'update',
    folder_dirty: 0,
    change_seq: 1,
    remote_snapshot: null,
    last_error: null,
    sort_order: 0,
    order_dirty: 0,
    cover_mode: 'default',
    cover_ratio: '2.35:1',
    cover_image_source: '',
    cover_prompt: '',
  };

  it.each([
    ['service revision known', {}, { revision: 3, remoteRevision: 2, share: { token: 't' } }],
    ['share not JSON', { share_json: '{oops' }, { share: null }],
    ['no share', { share_json: null }, { share: null }],
  ])('documentFromRow: %s', (_name, change, expected) => {
    expect(documentFromRow({ ...baseRow, ...change })).toMatchObject(expected);
  });

  it('leaves remoteRevision out for a row never pushed', () => {
    expect(documentFromRow({ ...baseRow, base_revision: 0 })).not.toHaveProperty('remoteRevision');
  });

  it('opens an empty cover field of the local library as empty text but requires sealing elsewhere', async () => {
    useStore();
    await configureDesktopLocalMode('a long password');
    const local = { ...baseRow, account_id: 'local:v1', cover_prompt: '', cover_image_source: '' };
    await expect(openDocumentRow('local:v1', local)).rejects.toThrow('local_mode_data_not_encrypted');
    const sealed = {
      ...local,
      title: await encryptDesktopLocalValue('T'),
      theme: await encryptDesktopLocalValue('minimal'),
      content: await encryptDesktopLocalValue('C'),
    };
    expect(await openDocumentRow('local:v1', sealed)).toMatchObject({
      title: 'T',
      content: 'C',
      cover_prompt: '',
      cover_image_source: '',
      share_json: null,
    });
    expect(await openDocumentRow('user-1', baseRow)).toEqual(baseRow);
  });
});

describe('serial queue', () => {
  it('runs tasks one after another, and a failure neither stops nor leaks into the next', async () => {
    const enqueue = createSerialQueue();
    const events: string[] = [];
    const task = (name: string, fail = false) => async () => {
      events.push(`${name} start`);
      await new Promise((resolve) => setTimeout(resolve, 5));
      events.push(`${name} end`);
      if (fail) throw new Error(`${name} failed`);
      return name;
    };
    const results = await Promise.allSettled([enqueue(task('a', true)), enqueue(task('b')), enqueue(task('c'))]);
    expect(events).toEqual(['a start', 'a end', 'b start', 'b end', 'c start', 'c end']);
    expect(results.map((r) => (r.status === 'fulfilled' ? r.value : (r.reason as Error).message))).toEqual([
      'a failed',
      'b',
      'c',
    ]);
  });
});

describe('database handle', () => {
  it('keeps the outcome of the first load, failure included', async () => {
    let loads = 0;
    setOfflineDatabaseLoader(async () => {
      loads += 1;
      throw new Error('disk I/O error');
    });
    await expect(openOfflineDatabase()).rejects.toThrow('disk I/O error');
    await expect(openOfflineDatabase()).rejects.toThrow('disk I/O error');
    expect(loads).toBe(1);
  });
});
