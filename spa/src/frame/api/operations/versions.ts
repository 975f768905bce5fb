import { apiJson, jsonRequest } from '../apiJson';
import { segment } from '../paths';
import type { Document } from './library';

const versionsPath = (docId: string) => `/api/documents/${segment(docId)}/versions`;

export function listDocumentVersions(docId: string): Promise<{ versions: unknown[] }> {
  return apiJson(versionsPath(docId));
}

export function getDocumentVersion(docId: string, revision: number): Promise<{ version: unknown }> {
  return apiJson(`${versionsPath(docId)}/${segment(revision)}`);
}

export function restoreDocumentVersion(docId: string, revision: number, expectedRevision: number): Promise<{ document: Document }> {
  return apiJson(`${versionsPath(docId)}/${segment(revision)}/restore`, jsonRequest('POST', { expectedRevision }));
}
