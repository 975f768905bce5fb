import { HttpError } from './http.js';
import type { DocumentRow } from './store.js';

// Search over an account's live documents, by the rules the desktop's offline
// store applies: the query trimmed and lower-cased (Unicode, locale-aware),
// matched inside the lower-cased title or body, newest change first.

const DEFAULT_LIMIT = 20;
const MAX_LIMIT = 100;
const SNIPPET_BEFORE = 60;
const SNIPPET_AFTER = 100;

export interface SearchResult {
  docId: string;
  title: string;
  folderId: string | null;
  snippet: string;
  titleMatched: boolean;
  contentMatched: boolean;
  revision: number;
  updatedAt: string;
}

/** The `limit` parameter: 20 when absent, at most 100, a whole number from 1. */
export function searchLimit(value: string | null): number {
  if (value === null) return DEFAULT_LIMIT;
  const limit = Number(value);
  if (value.trim() === '' || !Number.isInteger(limit) || limit < 1) throw new HttpError(400, 'bad_request', 'limit must be a whole number from 1');
  return Math.min(limit, MAX_LIMIT);
}

function snippet(content: string, position: number, length: number): string {
  const start = Math.max(0, position - SNIPPET_BEFORE);
  const end = position + length + SNIPPET_AFTER;
  return `${start > 0 ? '…' : ''}${content.slice(start, end)}${end < content.length ? '…' : ''}`;
}

export function searchDocuments(rows: DocumentRow[], query: string, limit: number): SearchResult[] {
  const needle = query.trim().toLocaleLowerCase();
  if (needle === '') return [];
  const newestFirst = [...rows].sort((a, b) => b.updated_at.localeCompare(a.updated_at) || b.doc_id.localeCompare(a.doc_id));
  const results: SearchResult[] = [];
  for (const row of newestFirst) {
    if (results.length === limit) break;
    const titleMatched = row.title.toLocaleLowerCase().includes(needle);
    const position = row.content.toLocaleLowerCase().indexOf(needle);
    if (!titleMatched && position < 0) continue;
    results.push({
      docId: row.doc_id,
      title: row.title,
      folderId: row.folder_id,
      snippet: position >= 0 ? snippet(row.content, position, needle.length) : row.title,
      titleMatched,
      contentMatched: position >= 0,
      revision: row.revision,
      updatedAt: row.updated_at,
    });
  }
  return results;
}
