// Query parameters each route accepts. Every other parameter is dropped and an
// invalid value becomes absent, so a hand-edited address never breaks a page.

type Raw = Record<string, unknown>;

function oneOf<T extends string>(allowed: readonly T[], value: unknown): T | undefined {
  return typeof value === 'string' && (allowed as readonly string[]).includes(value) ? (value as T) : undefined;
}

/** Drops the keys whose value is absent. */
function compact<T extends Record<string, unknown>>(search: T): T {
  return Object.fromEntries(Object.entries(search).filter(([, value]) => value !== undefined)) as T;
}

export const emptySearch = (): Record<never, never> => ({});

export interface EditorSearch {
  create?: true;
}

export function validateEditorSearch(raw: Raw): EditorSearch {
  const { create } = raw;
  return create === true || create === '1' || create === 1 ? { create: true } : {};
}

export const SETTINGS_SECTIONS = ['general', 'storage', 'agent', 'configs', 'ai', 'media', 'wechat', 'zhihu', 'x', 'custom', 'feishu'] as const;
export const SETTINGS_PLATFORMS = ['wechat', 'zhihu', 'x', 'custom'] as const;
export type SettingsSection = (typeof SETTINGS_SECTIONS)[number];

export interface SettingsSearch {
  section?: SettingsSection;
  platform?: (typeof SETTINGS_PLATFORMS)[number];
}

export function validateSettingsSearch(raw: Raw): SettingsSearch {
  return compact({ section: oneOf(SETTINGS_SECTIONS, raw.section), platform: oneOf(SETTINGS_PLATFORMS, raw.platform) });
}

export interface SpaceSearch {
  tab?: 'agent' | 'config' | 'vux';
  section?: 'settings' | 'skills';
  install?: 'folder' | 'github';
}

export function validateSpaceSearch(raw: Raw): SpaceSearch {
  const tab = oneOf(['agent', 'config', 'vux'] as const, raw.tab);
  if (tab !== 'vux') return compact({ tab });
  return compact({ tab, section: oneOf(['settings', 'skills'] as const, raw.section), install: oneOf(['folder', 'github'] as const, raw.install) });
}

export interface WorkspaceSettingsSearch {
  workspaceId?: number;
}

function positiveSafeInteger(value: unknown): number | undefined {
  const number = typeof value === 'number' ? value : typeof value === 'string' && /^\d+$/.test(value.trim()) ? Number(value.trim()) : NaN;
  return Number.isSafeInteger(number) && number > 0 ? number : undefined;
}

export function validateWorkspaceSettingsSearch(raw: Raw): WorkspaceSettingsSearch {
  return compact({ workspaceId: positiveSafeInteger(raw.workspaceId) });
}

export interface WorkspaceRepositorySearch {
  from?: 'hub' | 'space' | 'settings';
}

export function validateWorkspaceRepositorySearch(raw: Raw): WorkspaceRepositorySearch {
  return compact({ from: oneOf(['hub', 'space', 'settings'] as const, raw.from) });
}

export const REPOSITORY_CATEGORIES = ['design', 'development', 'agents', 'writing', 'product', 'research', 'media', 'other'] as const;

export interface RepositoriesSearch {
  q?: string;
  source?: 'system' | 'community';
  category?: (typeof REPOSITORY_CATEGORIES)[number];
  vuxInstallable?: true;
}

function searchText(value: unknown): string | undefined {
  let text: string;
  if (typeof value === 'string') text = value;
  else if ((typeof value === 'number' && Number.isFinite(value)) || typeof value === 'boolean') text = String(value);
  else return undefined;
  const trimmed = text.trim();
  const length = Array.from(trimmed).length;
  return length >= 1 && length <= 80 ? trimmed : undefined;
}

export function validateRepositoriesSearch(raw: Raw): RepositoriesSearch {
  return compact({
    q: searchText(raw.q),
    source: oneOf(['system', 'community'] as const, raw.source),
    category: oneOf(REPOSITORY_CATEGORIES, raw.category),
    vuxInstallable: raw.vuxInstallable === true || raw.vuxInstallable === 'true' ? (true as const) : undefined,
  });
}

export interface RepositorySearch extends RepositoriesSearch {
  file?: string;
  installVux?: true;
}

export function validateRepositorySearch(raw: Raw): RepositorySearch {
  return compact({
    ...validateRepositoriesSearch(raw),
    file: typeof raw.file === 'string' && raw.file.length <= 4096 ? raw.file : undefined,
    installVux: raw.installVux === true ? (true as const) : undefined,
  });
}
