// The page as an attacker: whatever runs in it (a bug, a document that slips
// past the editor) reaches the shell only through the bridge, and must not do
// more there than the capability grants. Everything here is driven from the
// page of the real shell.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { makeProfile, startShell } from './webdriver.mjs';

const db = 'sqlite:vantrel-offline.db';

describe('page SQL', () => {
  const profile = makeProfile();
  let shell;
  before(async () => {
    shell = await startShell({ profile });
  });
  after(async () => {
    await shell?.close();
  });

  const sql = (command, query, values = []) => shell.invoke(`plugin:sql|${command}`, { db, query, values });

  test('cannot reach code addresses, other files or the durability settings', async () => {
    const refused = [
      ["SELECT fts3_tokenizer('simple') AS p", [], 'fts3_tokenizer()'],
      ["SELECT fts3_tokenizer('evil', x'4141414141414141')", [], 'fts3_tokenizer()'],
      ["SELECT fts3_tokenizer('evil', $1)", ['AAAAAAAA'], 'fts3_tokenizer()'],
      ["SELECT load_extension('/lib/x86_64-linux-gnu/libc.so.6')", [], 'load_extension()'],
      ["ATTACH DATABASE '/tmp/vantrel-attack.db' AS other", [], 'ATTACH'],
      ['PRAGMA writable_schema = ON', [], 'PRAGMA writable_schema'],
      ['PRAGMA journal_mode = OFF', [], 'PRAGMA journal_mode'],
      ['PRAGMA synchronous = OFF', [], 'PRAGMA synchronous'],
      ['PRAGMA locking_mode = EXCLUSIVE', [], 'PRAGMA locking_mode'],
    ];
    for (const [query, values, what] of refused) {
      for (const command of ['select', 'execute']) {
        assert.deepEqual(await sql(command, query, values), { ok: false, error: `not authorized: ${what}` }, query);
      }
    }
    // Even so, a write to the schema table changes nothing.
    assert.equal((await sql('execute', "UPDATE sqlite_master SET sql = 'garbage' WHERE name = 'offline_documents'")).ok, false);
    assert.deepEqual(await sql('select', 'PRAGMA user_version'), { ok: true, value: { columns: ['user_version'], rows: [[0]] } });
    const inserted = await sql(
      'execute',
      `INSERT INTO offline_documents (account_id, doc_id, title, theme, content, local_revision, base_revision, sync_state)
       VALUES ('probe', 'doc-1', 'Kept', 'minimal', 'body', 1, 1, 'clean')`,
    );
    assert.equal(inserted.ok, true, inserted.error);
  });

  test('the database opens after a restart with what was written', async () => {
    await shell.close({ keepProfile: true });
    shell = await startShell({ profile });
    assert.deepEqual(await sql('select', "SELECT title FROM offline_documents WHERE account_id = 'probe'"), {
      ok: true,
      value: { columns: ['title'], rows: [['Kept']] },
    });
  });

  test('an oversized answer fails its own call and the shell keeps serving', async () => {
    assert.match((await sql('select', 'SELECT zeroblob(150000000) AS b')).error, /^sql_result_too_large: /);
    assert.deepEqual(await sql('select', "SELECT x'00ff' AS b"), {
      ok: true,
      value: { columns: ['b'], rows: [[{ base64: 'AP8=' }]] },
    });
  });
});
