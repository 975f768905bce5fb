// The editor's readings of long bodies, kept so that a document reopened at start-up is
// built without reading its Markdown again. Each entry is one offline_meta value per
// document, sealed like the document itself, holding the digest of the exact text it was
// read from: a reader holding other text takes it as missing. Entries are kept only for
// documents open in the editor's tabs.
import type { KeptReading } from '../../editor/markdown/keptReading';
import { decryptDesktopLocalValue } from '../localMode/localMode';
import { deleteMeta, readMeta } from './meta';
import { offlineWriteQueue } from './queue';
import { sealForAccount } from './rows';
import { textAsBytes, type SqlDatabase } from './sql';
import { storeScope } from './storeScope';

const KEY_PREFIX = 'parsed-body:';

const keyOf = (docId: string) => `${KEY_PREFIX}${docId}`;

/** The kept reading of a document, or null when there is none. A value that cannot be opened throws. */
export async function desktopReadParsedBody(docId: string): Promise<KeptReading | null> {
  const scope = await storeScope();
  const stored = await readMeta(scope.db, scope.accountId, keyOf(docId));
  if (stored === null) return null;
  const text = scope.isLocal ? await decryptDesktopLocalValue(stored, scope.key) : stored;
  const separator = text.indexOf('\n');
  if (separator < 0) throw new Error('Malformed parsed body entry');
  return { digest: text.slice(0, separator), body: text.slice(separator + 1) };
}

/** Keeps the reading of a document; it replaces the one kept before. */
export async function desktopWriteParsedBody(docId: string, entry: KeptReading): Promise<void> {
  const scope = await storeScope();
  const value = await sealForAccount(scope.accountId, `${entry.digest}\n${entry.body}`, scope.key);
  await offlineWriteQueue(() =>
    scope.db.execute(
      `INSERT INTO offline_meta (account_id, key, value) VALUES ($1, $2, CAST($3 AS TEXT))
       ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value`,
      [scope.accountId, keyOf(docId), textAsBytes(value)],
    ),
  );
}

/** Drops the readings of every document but `keptDocIds`. */
export async function dropParsedBodiesBut(db: SqlDatabase, accountId: string, keptDocIds: readonly string[]): Promise<void> {
  await db.execute(
    `DELETE FROM offline_meta WHERE account_id = $1 AND substr(key, 1, ${KEY_PREFIX.length}) = $2
       AND substr(key, ${KEY_PREFIX.length + 1}) NOT IN (SELECT value FROM json_each($3))`,
    [accountId, KEY_PREFIX, JSON.stringify(keptDocIds)],
  );
}

/** Drops the reading of one document. */
export function dropParsedBody(db: SqlDatabase, accountId: string, docId: string): Promise<void> {
  return deleteMeta(db, accountId, keyOf(docId));
}
