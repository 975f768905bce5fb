// Read-only document operations: the list, search and the local trash.
import { ensureStartupSync } from '../sync/engine';
import { codedError } from './errors';
import { offlineWriteQueue } from './queue';
import { documentFromRow, openDocumentRow, readDocumentRow, type DocumentRow } from './rows';
import { foldedColumnSql, foldQueryForCandidates } from './searchFolding';
import { nextPositionSql, nowIso, storeScope, type StoreScope } from './storeScope';
import type { Document, DocumentSearchResult, DocumentSummary, TrashedDocument } from './types';

export const ORGANIZATION_METADATA_KEY = 'document-organization-metadata';
const SEARCH_PAGE_ROWS = 250;
// Local pages are opened concurrently; larger ones keep the cipher busy.
const LOCAL_SEARCH_PAGE_ROWS = 1000;
const SNIPPET_BEFORE = 60;
const SNIPPET_AFTER = 100;
const NEVER_DELETED = '9999-12-31T23:59:59.999Z';
const EPOCH = new Date(0).toISOString();

interface OrganizationEntry {
  tags?: string[];
  organizedAt?: string | null;
}

async function readOrganizationMetadata(scope: StoreScope): Promise<Record<string, OrganizationEntry>> {
  const rows = await scope.db.select<{ value: string }>(
    'SELECT value FROM offline_meta WHERE account_id = $1 AND key = $2',
    [scope.accountId, ORGANIZATION_METADATA_KEY],
  );
  if (!rows[0]) return {};
  try {
    const parsed: unknown = JSON.parse(rows[0].value);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, OrganizationEntry>) : {};
  } catch {
    return {};
  }
}

function withOrganization(summary: DocumentSummary, entry: OrganizationEntry | undefined): DocumentSummary {
  if (!entry || typeof entry !== 'object') return summary;
  if (Array.isArray(entry.tags) && entry.tags.every((tag) => typeof tag === 'string')) summary.tags = entry.tags;
  if (typeof entry.organizedAt === 'string' || entry.organizedAt === null) summary.organizedAt = entry.organizedAt;
  return summary;
}

export async function desktopListDocuments(): Promise<{ documents: DocumentSummary[] }> {
  const scope = await storeScope();
  if (!scope.isLocal) await ensureStartupSync(scope.accountId);
  // SQLite sorts NULL lowest, so DESC already puts a missing time last.
  const rows = await scope.db.select<
    Pick<DocumentRow, 'doc_id' | 'title' | 'folder_id' | 'sort_order' | 'local_revision' | 'created_at' | 'updated_at'>
  >(
    `SELECT doc_id, title, folder_id, sort_order, local_revision, created_at, updated_at FROM offline_documents
     WHERE account_id = $1 AND sync_state <> 'trash'
     ORDER BY folder_id IS NOT NULL, folder_id, sort_order, updated_at DESC, doc_id DESC`,
    [scope.accountId],
  );
  const metadata = await readOrganizationMetadata(scope);
  // Titles of the local library open concurrently: the cipher runs off the page thread.
  const opened = await Promise.all(rows.map((stored) => openDocumentRow(scope.accountId, stored, scope.key)));
  const documents = opened.map((row) =>
    withOrganization(
      {
        docId: row.doc_id,
        title: row.title,
        folderId: row.folder_id,
        sortOrder: row.sort_order,
        revision: row.local_revision,
        createdAt: row.created_at,
        updatedAt: row.updated_at,
      },
      Object.hasOwn(metadata, row.doc_id) ? metadata[row.doc_id] : undefined,
    ),
  );
  return { documents };
}

/** The text around the first content match, with ellipses where text was cut. */
export function searchSnippet(content: string, position: number, queryLength: number): string {
  const start = Math.max(0, position - SNIPPET_BEFORE);
  const end = position + queryLength + SNIPPET_AFTER;
  return `${start > 0 ? '…' : ''}${content.slice(start, end)}${end < content.length ? '…' : ''}`;
}

type SearchRow = Pick<DocumentRow, 'doc_id' | 'title' | 'content' | 'folder_id' | 'local_revision' | 'updated_at'>;

function matchRow(row: SearchRow, query: string): DocumentSearchResult | null {
  const titleMatched = row.title.toLocaleLowerCase().includes(query);
  const contentPosition = row.content.toLocaleLowerCase().indexOf(query);
  const contentMatched = contentPosition >= 0;
  if (!titleMatched && !contentMatched) return null;
  return {
    docId: row.doc_id,
    title: row.title,
    folderId: row.folder_id,
    snippet: contentMatched ? searchSnippet(row.content, contentPosition, query.length) : row.title,
    titleMatched,
    contentMatched,
    revision: row.local_revision,
    updatedAt: row.updated_at,
  };
}

async function searchCandidatePage(
  scope: StoreScope,
  needle: string,
  offset: number,
  pageRows: number,
): Promise<SearchRow[]> {
  const columns = 'doc_id, title, content, folder_id, local_revision, updated_at';
  const newestFirst = 'ORDER BY updated_at DESC, doc_id DESC LIMIT $2 OFFSET $3';
  if (scope.isLocal) {
    // Sealed text cannot be searched in the database: every live row is a candidate.
    return scope.db.select<SearchRow>(
      `SELECT ${columns} FROM offline_documents WHERE account_id = $1 AND sync_state <> 'trash' ${newestFirst}`,
      [scope.accountId, pageRows, offset],
    );
  }
  const folded = foldQueryForCandidates(needle);
  return scope.db.select<SearchRow>(
    `SELECT ${columns} FROM offline_documents
     WHERE account_id = $1 AND sync_state <> 'trash'
       AND (instr(${foldedColumnSql('title', folded.pairs.length, 5)}, $4) > 0
         OR instr(${foldedColumnSql('content', folded.pairs.length, 5)}, $4) > 0)
     ${newestFirst}`,
    [scope.accountId, pageRows, offset, folded.needle, ...folded.pairs.flat()],
  );
}

/**
 * Candidates come newest first, page by page; the page's own case-insensitive
 * match decides, so SQLite's ASCII-only lower() never hides a result.
 */
export async function desktopSearchDocuments(query: string, limit = 20): Promise<{ results: DocumentSearchResult[] }> {
  const scope = await storeScope();
  const needle = String(query ?? '').trim().toLocaleLowerCase();
  const wanted = Math.max(0, Math.floor(Number(limit) || 0));
  const results: DocumentSearchResult[] = [];
  if (needle === '' || wanted === 0) return { results };
  const pageRows = Math.max(wanted, scope.isLocal ? LOCAL_SEARCH_PAGE_ROWS : SEARCH_PAGE_ROWS);
  for (let offset = 0; results.length < wanted; offset += pageRows) {
    const page = await searchCandidatePage(scope, needle, offset, pageRows);
    const opened = await Promise.all(page.map((stored) => openDocumentRow(scope.accountId, stored, scope.key)));
    for (const row of opened) {
      const result = matchRow(row, needle);
      if (result) results.push(result);
      if (results.length === wanted) break;
    }
    if (page.length < pageRows) break;
  }
  return { results };
}

export async function desktopListLocalTrashedDocuments(): Promise<{ documents: TrashedDocument[] }> {
  const scope = await storeScope();
  if (!scope.isLocal) throw codedError('local_mode_required');
  const rows = await scope.db.select<Pick<DocumentRow, 'doc_id' | 'title' | 'local_revision' | 'updated_at'>>(
    `SELECT doc_id, title, local_revision, updated_at FROM offline_documents
     WHERE account_id = $1 AND sync_state = 'trash'
     ORDER BY updated_at DESC, doc_id DESC`,
    [scope.accountId],
  );
  const documents: TrashedDocument[] = [];
  for (const stored of rows) {
    const row = await openDocumentRow(scope.accountId, stored, scope.key);
    documents.push({
      docId: row.doc_id,
      title: row.title,
      revision: row.local_revision,
      trashedAt: row.updated_at ?? EPOCH,
      deletesAt: NEVER_DELETED,
    });
  }
  return { documents };
}

export async function desktopRestoreLocalTrashedDocument(docId: string): Promise<{ document: Document }> {
  const scope = await storeScope();
  if (!scope.isLocal) throw codedError('local_mode_required');
  const { rowsAffected } = await offlineWriteQueue(() =>
    scope.db.execute(
      `UPDATE offline_documents SET sync_state = 'clean', sort_order = ${nextPositionSql('$1', 'offline_documents.folder_id', '$2')},
         local_revision = local_revision + 1, change_seq = change_seq + 1, updated_at = $3
       WHERE account_id = $1 AND doc_id = $2 AND sync_state = 'trash'`,
      [scope.accountId, docId, nowIso()],
    ),
  );
  const row = rowsAffected > 0 ? await readDocumentRow(scope.accountId, docId, scope.key) : null;
  if (!row) throw new Error('Document not found');
  return { document: documentFromRow(row) };
}
