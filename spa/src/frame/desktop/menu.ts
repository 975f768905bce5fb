import { isEditorRoute } from '../routes/routeMatching';
import { invoke, isDesktopApp } from './bridge';

// The native menu's actions as the page knows them, which of them make sense
// on the current screen, and the two calls that keep the shell's menu in step
// with the page's language and screen.

export const DESKTOP_MENU_ACTIONS = [
  'new-document',
  'save-document',
  'close-document',
  'export-markdown',
  'export-html',
  'export-docx',
  'export-pdf',
  'export-media',
  'share-document',
  'quick-open',
  'find-in-document',
  'replace-in-document',
  'search-all-documents',
  'previous-document',
  'next-document',
  'toggle-documents-panel',
  'toggle-outline-panel',
  'ai-optimize',
  'version-history',
  'open-documentation',
  'show-keyboard-shortcuts',
  'check-updates',
] as const;

export type DesktopMenuAction = (typeof DESKTOP_MENU_ACTIONS)[number];

/** The actions that only the editor screen enables, in menu order. */
export const DESKTOP_EDITOR_MENU_ACTIONS: readonly DesktopMenuAction[] = [
  'new-document',
  'save-document',
  'close-document',
  'export-markdown',
  'export-html',
  'export-docx',
  'export-pdf',
  'export-media',
  'share-document',
  'find-in-document',
  'replace-in-document',
  'previous-document',
  'next-document',
  'toggle-documents-panel',
  'toggle-outline-panel',
  'ai-optimize',
  'version-history',
];

/** Editor actions that need the service, so the local library goes without. */
const ONLINE_ONLY_EDITOR_ACTIONS: ReadonlySet<DesktopMenuAction> = new Set([
  'share-document',
  'ai-optimize',
  'version-history',
]);

export type DesktopMenuLocale = 'en' | 'zh' | 'fr' | 'ja';

const ACTION_SET: ReadonlySet<string> = new Set(DESKTOP_MENU_ACTIONS);

export function isDesktopMenuAction(value: unknown): value is DesktopMenuAction {
  return typeof value === 'string' && ACTION_SET.has(value);
}

/**
 * The actions to enable for a screen. The local library's user counts as
 * signed in.
 */
export function desktopMenuEnabledActions(
  pathname: string,
  signedIn: boolean,
  localMode: boolean,
): DesktopMenuAction[] {
  const enabled: DesktopMenuAction[] = ['open-documentation', 'show-keyboard-shortcuts'];
  if (!localMode) enabled.push('check-updates');
  if (!signedIn) return enabled;
  enabled.push('quick-open', 'search-all-documents');
  if (isEditorRoute(pathname)) {
    for (const action of DESKTOP_EDITOR_MENU_ACTIONS) {
      if (localMode && ONLINE_ONLY_EDITOR_ACTIONS.has(action)) continue;
      enabled.push(action);
    }
  }
  return enabled;
}

/** false outside the shell; otherwise whether the shell rebuilt its menu. */
export async function setDesktopMenuLocale(locale: DesktopMenuLocale): Promise<boolean> {
  if (!isDesktopApp()) return false;
  try {
    return await invoke<boolean>('desktop_set_menu_locale', { locale });
  } catch (error) {
    console.warn('Desktop menu locale sync failed', error);
    return false;
  }
}

/** false outside the shell; otherwise whether the shell's enabled set changed. */
export async function setDesktopMenuEnabled(actions: readonly DesktopMenuAction[]): Promise<boolean> {
  if (!isDesktopApp()) return false;
  try {
    return await invoke<boolean>('desktop_set_menu_enabled', { enabledActions: [...actions] });
  } catch (error) {
    console.warn('Desktop menu availability sync failed', error);
    return false;
  }
}
