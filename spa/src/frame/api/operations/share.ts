import type { ShareSettings } from '../../../library/offline/types';
import { isDesktopApp } from '../../desktop/bridge';
import { ApiError } from '../apiError';
import { apiJson, jsonRequest } from '../apiJson';
import { loadDesktopStore, requireStoreFunction } from '../desktopStore';
import { segment } from '../paths';

export type { ShareSettings };

const sharePath = (docId: string) => `/api/documents/${segment(docId)}/share`;

/** The shell may change sharing only for a document the service holds exactly as here. */
export async function prepareDesktopDocumentForRemoteMutation(docId: string, refusal: string, code: string): Promise<void> {
  if (!isDesktopApp()) return;
  const store = await loadDesktopStore();
  const ready = await requireStoreFunction(store, 'desktopPrepareDocumentForRemoteMutation')(docId);
  if (!ready) throw new ApiError(409, refusal, { code });
}

async function acceptShare(docId: string, share: ShareSettings | null) {
  if (isDesktopApp()) await (await loadDesktopStore()).desktopAcceptDocumentShare(docId, share);
}

export async function createShare(docId: string, input: { access: string; password?: string }): Promise<{ share: ShareSettings }> {
  await prepareDesktopDocumentForRemoteMutation(docId, 'Document must finish syncing before it can be shared', 'desktop_share_sync_required');
  const answer = await apiJson<{ share: ShareSettings }>(sharePath(docId), jsonRequest('POST', input));
  await acceptShare(docId, answer.share);
  return answer;
}

export async function revokeShare(docId: string): Promise<void> {
  await prepareDesktopDocumentForRemoteMutation(docId, 'Document must finish syncing before sharing can be changed', 'desktop_share_sync_required');
  await apiJson(sharePath(docId), { method: 'DELETE' });
  await acceptShare(docId, null);
}

export function getSharedDocument(token: string): Promise<{ document?: unknown; requiresPassword?: boolean }> {
  return apiJson(`/api/share/${segment(token)}`);
}

export function verifySharePassword(token: string, password: string): Promise<{ document: unknown }> {
  return apiJson(`/api/share/${segment(token)}/verify`, jsonRequest('POST', { password }));
}
