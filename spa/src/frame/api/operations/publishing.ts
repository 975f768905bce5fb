import { apiJson, jsonRequest } from '../apiJson';
import { segment, withQuery } from '../paths';
import { prepareDesktopDocumentForRemoteMutation } from './share';

// Publishing channels and platform accounts. Bodies are shaped by the
// publishing screens; these functions only carry them.

type Body = Record<string, unknown>;
export const MEDIA_PLATFORM_SETTINGS_QUERY_KEY = ['media-platform-settings'] as const;

const documentPath = (docId: string) => `/api/documents/${segment(docId)}`;

export function prepareWechatDraftDocument(docId: string): Promise<void> {
  return prepareDesktopDocumentForRemoteMutation(docId, 'Document must finish syncing before it can be sent to WeChat', 'desktop_wechat_sync_required');
}

export async function createWechatDraft(docId: string, draft: Body): Promise<Body> {
  await prepareWechatDraftDocument(docId);
  return apiJson(`${documentPath(docId)}/wechat-draft`, jsonRequest('POST', draft));
}

export const getWechatOfficialAccounts = (): Promise<{ accounts: unknown[]; maxCount: number }> => apiJson('/api/wechat/accounts');
export const createWechatOfficialAccount = (input: { label: string; appId: string; appSecret: string }): Promise<{ account: unknown }> =>
  apiJson('/api/wechat/accounts', jsonRequest('POST', input));
export const updateWechatOfficialAccountById = (accountId: string, input: { label: string; appId: string; appSecret?: string }): Promise<{ account: unknown }> =>
  apiJson(`/api/wechat/accounts/${segment(accountId)}`, jsonRequest('PUT', input));
export const setDefaultWechatOfficialAccount = (accountId: string): Promise<{ account: unknown }> =>
  apiJson(`/api/wechat/accounts/${segment(accountId)}/default`, { method: 'PUT' });
export const deleteWechatOfficialAccountById = (accountId: string): Promise<{ defaultAccountId: string | null }> =>
  apiJson(`/api/wechat/accounts/${segment(accountId)}`, { method: 'DELETE' });

export const getWechatGeoSummary = (docId: string): Promise<{ geo: unknown }> => apiJson(`${documentPath(docId)}/wechat-geo-summary`);
export const updateWechatGeoSummary = (docId: string, input: { text: string } | { enabled: boolean }): Promise<{ geo: unknown }> =>
  apiJson(`${documentPath(docId)}/wechat-geo-summary`, jsonRequest('PUT', input));
export function generateWechatGeoSummary(docId: string, input: { title: string; content: string }, signal?: AbortSignal): Promise<{ geo: unknown }> {
  const request = jsonRequest('POST', { ...input, providerMode: 'builtin' });
  if (signal) request.signal = signal;
  return apiJson(`${documentPath(docId)}/wechat-geo-summary/generate`, request);
}

export const getZhihuAccount = (): Promise<{ account: unknown }> => apiJson('/api/zhihu/account');
export const updateZhihuAccount = (input: { appKey: string; appSecret?: string }): Promise<{ account: unknown }> =>
  apiJson('/api/zhihu/account', jsonRequest('PUT', input));
export const deleteZhihuAccount = (): Promise<unknown> => apiJson('/api/zhihu/account', { method: 'DELETE' });
export const publishZhihuArticle = (docId: string, input: { title: string; html: string }): Promise<{ url: string }> =>
  apiJson(`${documentPath(docId)}/zhihu/publish`, jsonRequest('POST', input));

export const getXAccount = (): Promise<unknown> => apiJson('/api/x/account');
export const startXOAuth2 = (options: { redirectTo?: string; client?: string } = {}): Promise<{ url: string }> =>
  apiJson(withQuery('/api/x/oauth2/start', options));
export const deleteXOAuth2Account = (): Promise<unknown> => apiJson('/api/x/oauth2/account', { method: 'DELETE' });
export const publishXArticle = (docId: string, input: Body): Promise<{ url: string }> =>
  apiJson(`${documentPath(docId)}/x/publish`, jsonRequest('POST', { mode: 'oauth2', ...input }));

export const getMediaPlatformSettings = (): Promise<Body> => apiJson('/api/media/settings');
export const updateMediaPlatformSettings = (input: Body): Promise<Body> => apiJson('/api/media/settings', jsonRequest('PUT', input));
export const createCustomMediaPlatform = (input: Body): Promise<unknown> => apiJson('/api/media/custom-platforms', jsonRequest('POST', input));
export const updateCustomMediaPlatform = (platformId: string, input: Body): Promise<unknown> =>
  apiJson(`/api/media/custom-platforms/${segment(platformId)}`, jsonRequest('PUT', input));
export const deleteCustomMediaPlatform = (platformId: string): Promise<unknown> =>
  apiJson(`/api/media/custom-platforms/${segment(platformId)}`, { method: 'DELETE' });
export const publishCustomMediaPlatform = (docId: string, platformId: string, input: Body): Promise<{ url?: string }> =>
  apiJson(`${documentPath(docId)}/media/${segment(platformId)}/publish`, jsonRequest('POST', input));
