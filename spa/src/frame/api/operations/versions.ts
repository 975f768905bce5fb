import { apiJson, jsonRequest } from '../apiJson';
import { segment } from '../paths';
import type { Document } from './library';

// Past versions of a document: always the service's, also in the shell.

export type DocumentVersionSource = 'web' | 'mcp' | 'restore';

export interface DocumentVersion {
  revision: number;
  title: string;
  createdAt: string;
  source: DocumentVersionSource;
  safetySnapshot: boolean;
  /** Only in the answer for one version. */
  content?: string;
}

const versionsPath = (docId: string) => `/api/documents/${segment(docId)}/versions`;

export function listDocumentVersions(docId: string): Promise<{ versions: DocumentVersion[] }> {
  return apiJson(versionsPath(docId));
}

export function getDocumentVersion(docId: string, revision: number): Promise<{ version: DocumentVersion }> {
  return apiJson(`${versionsPath(docId)}/${segment(revision)}`);
}

export function restoreDocumentVersion(docId: string, revision: number, expectedRevision: number): Promise<{ document: Document }> {
  return apiJson(`${versionsPath(docId)}/${segment(revision)}/restore`, jsonRequest('POST', { expectedRevision }));
}
