import Database from 'better-sqlite3';
import { randomBytes, randomUUID, scryptSync, timingSafeEqual } from 'node:crypto';
import type { StoredImageRow } from './images.js';

// The stand-in's data: accounts, sessions and each account's library.

export interface UserRow {
  id: string;
  username: string;
  email: string;
  nickname: string;
  password_hash: string;
  is_admin: number;
  created_at: string;
}

export interface DocumentRow {
  doc_id: string;
  owner: string;
  title: string;
  content: string;
  theme: string;
  cover_mode: string;
  cover_ratio: string;
  cover_image_source: string;
  cover_prompt: string;
  folder_id: string | null;
  sort_order: number;
  revision: number;
  created_at: string;
  updated_at: string;
  trashed_at: string | null;
}

export interface VersionRow {
  doc_id: string;
  revision: number;
  title: string;
  content: string;
  theme: string;
  cover_mode: string;
  cover_ratio: string;
  cover_image_source: string;
  cover_prompt: string;
  source: 'web' | 'restore';
  created_at: string;
}

export interface FolderRow {
  folder_id: string;
  owner: string;
  name: string;
  parent_folder_id: string | null;
  organizer_kind: string | null;
}

const SCHEMA = `
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY, username TEXT NOT NULL UNIQUE, email TEXT NOT NULL UNIQUE, nickname TEXT NOT NULL DEFAULT '',
  password_hash TEXT NOT NULL, is_admin INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (token TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE);
CREATE TABLE IF NOT EXISTS documents (
  doc_id TEXT PRIMARY KEY, owner TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, title TEXT NOT NULL, content TEXT NOT NULL,
  theme TEXT NOT NULL DEFAULT '', cover_mode TEXT NOT NULL DEFAULT 'default', cover_ratio TEXT NOT NULL DEFAULT '2.35:1',
  cover_image_source TEXT NOT NULL DEFAULT '', cover_prompt TEXT NOT NULL DEFAULT '', folder_id TEXT, sort_order INTEGER NOT NULL DEFAULT 0,
  revision INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, trashed_at TEXT
);
CREATE TABLE IF NOT EXISTS folders (
  folder_id TEXT PRIMARY KEY, owner TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, name TEXT NOT NULL,
  parent_folder_id TEXT, organizer_kind TEXT
);
CREATE TABLE IF NOT EXISTS images (
  key TEXT PRIMARY KEY, owner TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, content_type TEXT NOT NULL, bytes BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS document_versions (
  doc_id TEXT NOT NULL REFERENCES documents(doc_id) ON DELETE CASCADE, revision INTEGER NOT NULL, title TEXT NOT NULL, content TEXT NOT NULL,
  theme TEXT NOT NULL, cover_mode TEXT NOT NULL, cover_ratio TEXT NOT NULL, cover_image_source TEXT NOT NULL, cover_prompt TEXT NOT NULL,
  source TEXT NOT NULL, created_at TEXT NOT NULL, PRIMARY KEY (doc_id, revision)
);
CREATE TABLE IF NOT EXISTS editor_tabs (owner TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE, tabs_json TEXT NOT NULL);
`;

export function hashPassword(password: string): string {
  const salt = randomBytes(16);
  return `${salt.toString('hex')}:${scryptSync(password, salt, 32).toString('hex')}`;
}

export function passwordMatches(password: string, stored: string): boolean {
  const [saltHex, hashHex] = stored.split(':');
  if (!saltHex || !hashHex) return false;
  const expected = Buffer.from(hashHex, 'hex');
  const actual = scryptSync(password, Buffer.from(saltHex, 'hex'), expected.length);
  return timingSafeEqual(actual, expected);
}

export function openStore(path = ':memory:') {
  const db = new Database(path);
  db.pragma('foreign_keys = ON');
  db.exec(SCHEMA);
  const now = () => new Date().toISOString();

  return {
    db,
    close: () => db.close(),
    createUser(input: { username: string; email: string; password: string; nickname?: string }): UserRow {
      const row: UserRow = {
        id: randomUUID(),
        username: input.username,
        email: input.email,
        nickname: input.nickname ?? '',
        password_hash: hashPassword(input.password),
        is_admin: 0,
        created_at: now(),
      };
      db.prepare('INSERT INTO users (id, username, email, nickname, password_hash, is_admin, created_at) VALUES (@id, @username, @email, @nickname, @password_hash, @is_admin, @created_at)').run(row);
      return row;
    },
    putImage(row: StoredImageRow): void {
      db.prepare('INSERT OR IGNORE INTO images (key, owner, content_type, bytes) VALUES (@key, @owner, @content_type, @bytes)').run(row);
    },
    getImage(key: string): StoredImageRow | undefined {
      return db.prepare('SELECT * FROM images WHERE key = ?').get(key) as StoredImageRow | undefined;
    },
    /** Removes the owner's images among the keys; answers how many went. */
    releaseImages(owner: string, keys: string[]): number {
      const remove = db.prepare('DELETE FROM images WHERE owner = ? AND key = ?');
      return db.transaction(() => keys.reduce((count, key) => count + remove.run(owner, key).changes, 0))();
    },
    findUserByLogin(identifier: string): UserRow | undefined {
      return db.prepare('SELECT * FROM users WHERE username = ? OR email = ?').get(identifier, identifier) as UserRow | undefined;
    },
    createSession(userId: string): string {
      const token = randomBytes(32).toString('base64url');
      db.prepare('INSERT INTO sessions (token, user_id) VALUES (?, ?)').run(token, userId);
      return token;
    },
    userForSession(token: string | undefined): UserRow | undefined {
      if (!token) return undefined;
      return db.prepare('SELECT users.* FROM sessions JOIN users ON users.id = sessions.user_id WHERE sessions.token = ?').get(token) as UserRow | undefined;
    },
    userById(id: string): UserRow | undefined {
      return db.prepare('SELECT * FROM users WHERE id = ?').get(id) as UserRow | undefined;
    },
    deleteUser(id: string): void {
      db.prepare('DELETE FROM users WHERE id = ?').run(id);
    },
    endSession(token: string): void {
      db.prepare('DELETE FROM sessions WHERE token = ?').run(token);
    },
    listDocuments(owner: string): DocumentRow[] {
      return db.prepare('SELECT * FROM documents WHERE owner = ? AND trashed_at IS NULL ORDER BY sort_order, created_at').all(owner) as DocumentRow[];
    },
    listTrashed(owner: string): DocumentRow[] {
      return db.prepare('SELECT * FROM documents WHERE owner = ? AND trashed_at IS NOT NULL ORDER BY trashed_at DESC').all(owner) as DocumentRow[];
    },
    getDocument(owner: string, docId: string): DocumentRow | undefined {
      return db.prepare('SELECT * FROM documents WHERE owner = ? AND doc_id = ?').get(owner, docId) as DocumentRow | undefined;
    },
    createDocument(owner: string, input: { title: string; content: string; theme: string; folderId: string | null }): DocumentRow {
      const stamp = now();
      const order = (db.prepare('SELECT COALESCE(MAX(sort_order) + 1, 0) AS next FROM documents WHERE owner = ?').get(owner) as { next: number }).next;
      const docId = randomUUID();
      db.prepare(
        'INSERT INTO documents (doc_id, owner, title, content, theme, folder_id, sort_order, revision, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)',
      ).run(docId, owner, input.title, input.content, input.theme, input.folderId, order, stamp, stamp);
      return this.getDocument(owner, docId)!;
    },
    /**
     * Writes only when the stored revision is the expected one, and keeps the
     * written copy as a version; answers the row, or null on a mismatch.
     */
    updateDocument(
      owner: string,
      docId: string,
      fields: Partial<Pick<DocumentRow, 'title' | 'content' | 'theme' | 'cover_mode' | 'cover_ratio' | 'cover_image_source' | 'cover_prompt'>>,
      expectedRevision: number,
      source: VersionRow['source'] = 'web',
    ): DocumentRow | null {
      return db.transaction(() => {
        const current = this.getDocument(owner, docId);
        if (!current || current.revision !== expectedRevision) return null;
        const next = { ...current, ...fields, revision: current.revision + 1, updated_at: now() };
        const result = db
          .prepare(
            `UPDATE documents SET title = @title, content = @content, theme = @theme, cover_mode = @cover_mode, cover_ratio = @cover_ratio,
             cover_image_source = @cover_image_source, cover_prompt = @cover_prompt, revision = @revision, updated_at = @updated_at
             WHERE owner = @owner AND doc_id = @doc_id AND revision = @expected`,
          )
          .run({ ...next, expected: expectedRevision });
        if (result.changes !== 1) return null;
        db.prepare(
          `INSERT OR REPLACE INTO document_versions (doc_id, revision, title, content, theme, cover_mode, cover_ratio, cover_image_source, cover_prompt, source, created_at)
           VALUES (@doc_id, @revision, @title, @content, @theme, @cover_mode, @cover_ratio, @cover_image_source, @cover_prompt, @source, @updated_at)`,
        ).run({ ...next, source });
        return next;
      })();
    },
    /** The document's kept versions, newest first. */
    listVersions(docId: string): VersionRow[] {
      return db.prepare('SELECT * FROM document_versions WHERE doc_id = ? ORDER BY revision DESC').all(docId) as VersionRow[];
    },
    getVersion(docId: string, revision: number): VersionRow | undefined {
      return db.prepare('SELECT * FROM document_versions WHERE doc_id = ? AND revision = ?').get(docId, revision) as VersionRow | undefined;
    },
    setTrashed(owner: string, docId: string, trashed: boolean): boolean {
      const result = db.prepare('UPDATE documents SET trashed_at = ?, revision = revision + 1 WHERE owner = ? AND doc_id = ?').run(trashed ? now() : null, owner, docId);
      return result.changes === 1;
    },
    listFolders(owner: string): FolderRow[] {
      return db.prepare('SELECT * FROM folders WHERE owner = ? ORDER BY name').all(owner) as FolderRow[];
    },
    createFolder(owner: string, input: { folderId?: string; name: string; parentFolderId: string | null; organizerKind: string | null }): FolderRow {
      const folderId = input.folderId ?? randomUUID();
      db.prepare('INSERT INTO folders (folder_id, owner, name, parent_folder_id, organizer_kind) VALUES (?, ?, ?, ?, ?)').run(folderId, owner, input.name, input.parentFolderId, input.organizerKind);
      return db.prepare('SELECT * FROM folders WHERE folder_id = ?').get(folderId) as FolderRow;
    },
    getEditorTabs(owner: string): { tabs: string[]; activeDocId: string | null } {
      const row = db.prepare('SELECT tabs_json FROM editor_tabs WHERE owner = ?').get(owner) as { tabs_json: string } | undefined;
      return row ? JSON.parse(row.tabs_json) : { tabs: [], activeDocId: null };
    },
    putEditorTabs(owner: string, tabs: { tabs: string[]; activeDocId: string | null }): void {
      db.prepare('INSERT INTO editor_tabs (owner, tabs_json) VALUES (?, ?) ON CONFLICT(owner) DO UPDATE SET tabs_json = excluded.tabs_json').run(owner, JSON.stringify(tabs));
    },
    documentBytes(owner: string): number {
      return (db.prepare('SELECT COALESCE(SUM(LENGTH(CAST(content AS BLOB)) + LENGTH(CAST(title AS BLOB))), 0) AS bytes FROM documents WHERE owner = ?').get(owner) as { bytes: number }).bytes;
    },
  };
}

export type Store = ReturnType<typeof openStore>;
