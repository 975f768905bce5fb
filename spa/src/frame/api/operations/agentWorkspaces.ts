import { apiJson, jsonRequest } from '../apiJson';
import { segment, withQuery } from '../paths';

// Agent repositories. Without an id the calls address the account's default repository.

type Body = Record<string, unknown>;
export const AGENT_WORKSPACE_QUERY_KEY = ['agent-workspace'] as const;

const workspacePath = (id?: string | number) => (id === undefined ? '/api/agent/workspace' : `/api/agent/workspaces/${segment(id)}`);

export const getAgentWorkspaceSettings = (): Promise<Body> => apiJson('/api/agent/workspace/settings');
export const updateAgentWorkspaceSettings = (input: { enabled: true }): Promise<Body> =>
  apiJson('/api/agent/workspace/settings', jsonRequest('PUT', input));
export const getAgentWorkspaceStorage = (): Promise<{ storage: unknown }> => apiJson('/api/agent/workspace/storage');
export const updateAgentWorkspaceStorage = (allocatedBytes: number): Promise<{ storage: unknown }> =>
  apiJson('/api/agent/workspace/storage', jsonRequest('PUT', { allocatedBytes }));
export const listAgentWorkspaces = (): Promise<{ workspaces: unknown[] }> => apiJson('/api/agent/workspaces');
export const createAgentWorkspace = (input: { name: string; description: string; locale: string }): Promise<{ workspace: unknown }> =>
  apiJson('/api/agent/workspaces', jsonRequest('POST', input));
export const getAgentWorkspace = (id?: string | number): Promise<{ workspace: unknown }> => apiJson(workspacePath(id));
export const getAgentWorkspaceFile = (fileId: string): Promise<{ file: unknown }> => apiJson(`/api/agent/workspace/files/${segment(fileId)}`);
export const getAgentWorkspacePrompt = (workspaceId?: string | number): Promise<{ prompt: string; mcpUrl: string }> =>
  apiJson(withQuery('/api/agent/workspace/prompt', { workspaceId }));
export const updateAgentWorkspace = (id: string | number | undefined, input: Body): Promise<Body> => apiJson(workspacePath(id), jsonRequest('PUT', input));
export const patchAgentWorkspace = (id: string | number | undefined, input: Body): Promise<Body> => apiJson(workspacePath(id), jsonRequest('PATCH', input));
export const updateAgentWorkspaceMetadata = (id: string | number, input: { expectedRevision: number; name: string; description: string }): Promise<Body> =>
  apiJson(`${workspacePath(id)}/metadata`, jsonRequest('PUT', input));
export const deleteAgentWorkspace = (id: string | number, expectedRevision: number): Promise<unknown> =>
  apiJson(workspacePath(id), jsonRequest('DELETE', { expectedRevision }));
export const listAgentWorkspaceCommits = (id: string | number): Promise<{ commits: unknown[] }> => apiJson(`${workspacePath(id)}/commits`);
export const restoreAgentWorkspaceCommit = (id: string | number, revision: number, input: Body): Promise<Body> =>
  apiJson(`${workspacePath(id)}/commits/${segment(revision)}/restore`, jsonRequest('POST', input));
