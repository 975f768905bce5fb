// The page's REST client: every request to the service goes through here.
export * from './apiError';
export { apiJson, jsonRequest, SESSION_PATH } from './apiJson';
export type { ApiRequest } from './apiJson';
export { fetchAppResource } from './fetchAppResource';
export { importOwnerHeaders, rethrowImportAccountChanged, IMPORT_OWNER_HEADER } from './importOwner';
export { isLocalImageUrl } from './localImages';
export { sessionGeneration } from './sessionGeneration';
export { watchSessionAccount } from './watchSessionAccount';
export * from './operations/admin';
export * from './operations/agentWorkspaces';
export * from './operations/auth';
export * from './operations/configSnapshots';
export * from './operations/engagement';
export * from './operations/images';
export * from './operations/library';
export * from './operations/publishing';
export * from './operations/share';
export * from './operations/versions';
