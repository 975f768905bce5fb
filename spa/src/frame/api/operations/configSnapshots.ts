import { apiJson, jsonRequest } from '../apiJson';
import { segment, withQuery } from '../paths';

// Configuration snapshots and MCP access tokens.

type Body = Record<string, unknown>;
const snapshotPath = (id: string) => `/api/config-snapshots/${segment(id)}`;
const tokenPath = (tokenId: string) => `/api/mcp/tokens/${segment(tokenId)}`;

export const getConfigSnapshots = (): Promise<{ snapshots: unknown[] }> => apiJson('/api/config-snapshots');
export const getConfigSnapshot = (id: string): Promise<{ snapshot: unknown }> => apiJson(snapshotPath(id));
export const createConfigSnapshot = (input: Body): Promise<{ snapshot: unknown }> =>
  apiJson('/api/config-snapshots', jsonRequest('POST', { ...input, envelopeVersion: 1 }));
export const updateConfigSnapshot = (id: string, input: Body): Promise<{ snapshot: unknown }> =>
  apiJson(snapshotPath(id), jsonRequest('PUT', { ...input, envelopeVersion: 1 }));
export const deleteConfigSnapshot = (id: string, revision?: number): Promise<unknown> =>
  apiJson(withQuery(snapshotPath(id), { revision }), { method: 'DELETE' });
export const createConfigSyncGrant = (id: string, revision: number): Promise<Body> =>
  apiJson(`${snapshotPath(id)}/agent-sync`, jsonRequest('POST', { revision }));
export const revokeConfigSyncGrants = (id: string): Promise<unknown> => apiJson(`${snapshotPath(id)}/agent-sync`, { method: 'DELETE' });

export const listMCPTokens = (): Promise<{ tokens: unknown[] }> => apiJson('/api/mcp/tokens');
export const createMCPToken = (input: Body): Promise<{ secret: string }> => apiJson('/api/mcp/tokens', jsonRequest('POST', input));
export const updateMCPTokenExpiry = (tokenId: string, lifetime: Body): Promise<unknown> => apiJson(tokenPath(tokenId), jsonRequest('PATCH', lifetime));
export const revealMCPToken = (tokenId: string): Promise<{ secret: string }> => apiJson(`${tokenPath(tokenId)}/reveal`, { method: 'POST' });
export const revokeMCPToken = (tokenId: string): Promise<unknown> => apiJson(tokenPath(tokenId), { method: 'DELETE' });
export const listMCPActivity = (cursor?: string): Promise<{ activities: unknown[]; nextCursor?: string }> =>
  apiJson(withQuery('/api/mcp/activity', { limit: 50, cursor: cursor || undefined }));
