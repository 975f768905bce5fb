import { decryptDesktopLocalValue } from '../localMode/localMode';
import { dropParsedBodiesBut } from './parsedBodies';
import { sealForAccount } from './rows';
import { storeScope } from './storeScope';
import type { EditorTabs } from './types';

const EDITOR_TABS_KEY = 'editor-tabs';

function emptyTabs(): EditorTabs {
  return { tabs: [], activeDocId: null };
}

function parseTabs(text: string): EditorTabs {
  const parsed: unknown = JSON.parse(text);
  if (!parsed || typeof parsed !== 'object') return emptyTabs();
  const { tabs, activeDocId } = parsed as Partial<EditorTabs>;
  return {
    tabs: Array.isArray(tabs) ? tabs.filter((tab): tab is string => typeof tab === 'string') : [],
    activeDocId: typeof activeDocId === 'string' ? activeDocId : null,
  };
}

export async function desktopGetEditorTabs(): Promise<EditorTabs> {
  const scope = await storeScope();
  const rows = await scope.db.select<{ value: string }>(
    'SELECT value FROM offline_meta WHERE account_id = $1 AND key = $2',
    [scope.accountId, EDITOR_TABS_KEY],
  );
  if (!rows[0]) return emptyTabs();
  try {
    const text = scope.isLocal ? await decryptDesktopLocalValue(rows[0].value, scope.key) : rows[0].value;
    return parseTabs(text);
  } catch {
    // Tabs are a convenience: an unreadable entry opens no tabs rather than blocking the editor.
    return emptyTabs();
  }
}

export async function desktopPutEditorTabs(tabs: EditorTabs): Promise<EditorTabs> {
  const scope = await storeScope();
  const value = await sealForAccount(scope.accountId, JSON.stringify(tabs), scope.key);
  await scope.db.execute(
    `INSERT INTO offline_meta (account_id, key, value) VALUES ($1, $2, $3)
     ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value`,
    [scope.accountId, EDITOR_TABS_KEY, value],
  );
  // Readings are kept for open documents only.
  await dropParsedBodiesBut(scope.db, scope.accountId, tabs.tabs);
  return tabs;
}
