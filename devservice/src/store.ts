import Database from 'better-sqlite3';
import { createVersions } from './versions.js';
import { randomBytes, randomUUID, scryptSync, timingSafeEqual } from 'node:crypto';
import type { StoredImageRow } from './images.js';
import { createLibrary } from './library.js';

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

export type DocumentSummaryRow = Pick<DocumentRow, 'doc_id' | 'title' | 'folder_id' | 'sort_order' | 'revision' | 'created_at' | 'updated_at'>;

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
    library: createLibrary(db),
    versions: createVersions(db),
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
    imageKeys(owner: string): string[] {
      return (db.prepare('SELECT key FROM images WHERE owner = ? ORDER BY key').all(owner) as Array<{ key: string }>).map((row) => row.key);
    },
    /** Removes the owner's images among the keys that none of the owner's documents refers to; answers how many went. */
    releaseImages(owner: string, keys: string[]): number {
      const referenced = db.prepare('SELECT 1 FROM documents WHERE owner = ? AND (instr(content, ?) > 0 OR instr(cover_image_source, ?) > 0) LIMIT 1');
      const remove = db.prepare('DELETE FROM images WHERE owner = ? AND key = ?');
      return db.transaction(() => keys.reduce((count, key) => (referenced.get(owner, key, key) ? count : count + remove.run(owner, key).changes), 0))();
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
    /** What the document list answers, without the texts: a large library lists several times faster. */
    listDocumentSummaries(owner: string): DocumentSummaryRow[] {
      return db
        .prepare(
          `SELECT doc_id, title, folder_id, sort_order, revision, created_at, updated_at FROM documents
           WHERE owner = ? AND trashed_at IS NULL ORDER BY sort_order, created_at`,
        )
        .all(owner) as DocumentSummaryRow[];
    },
    listTrashed(owner: string): DocumentRow[] {
      return db.prepare('SELECT * FROM documents WHERE owner = ? AND trashed_at IS NOT NULL ORDER BY trashed_at DESC').all(owner) as DocumentRow[];
    },
    listFolders(owner: string): FolderRow[] {
      return db.prepare('SELECT * FROM folders WHERE owner = ? ORDER BY name').all(owner) as FolderRow[];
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
