import { THEME_GROUP_KEYS, type DocumentTheme, type ThemeGroupKey } from './themeShared';
import { appleTheme, editorialTheme, ftTheme, magazineTheme, mediumTheme, minimalTheme, newspaperTheme, paperTheme } from './themesEditorial';
import { githubTheme, linearTheme, notionTheme, signalTheme, stripeTheme, vergeTheme, wiredTheme } from './themesBold';
import { courseTheme, eventTheme, notesTheme, pulseTheme } from './themesSocial';

/** The first theme is the fallback of every lookup. */
export const DOCUMENT_THEMES: readonly DocumentTheme[] = [
  minimalTheme,
  mediumTheme,
  wiredTheme,
  vergeTheme,
  stripeTheme,
  appleTheme,
  ftTheme,
  linearTheme,
  githubTheme,
  notionTheme,
  magazineTheme,
  editorialTheme,
  newspaperTheme,
  courseTheme,
  eventTheme,
  paperTheme,
  signalTheme,
  notesTheme,
  pulseTheme,
];

export const THEMED_CLASS = 'vantrel-themed';

export function getDocumentTheme(id: string | null | undefined): DocumentTheme {
  return DOCUMENT_THEMES.find((theme) => theme.id === id) ?? DOCUMENT_THEMES[0];
}

export function documentThemeLabel(id: string, labels: Readonly<Record<string, string>> | undefined): string {
  return labels?.[id] ?? getDocumentTheme(id).name;
}

export interface DocumentThemeGroup {
  key: ThemeGroupKey;
  themes: DocumentTheme[];
}

export function groupedDocumentThemes(): DocumentThemeGroup[] {
  return THEME_GROUP_KEYS.map((key) => ({ key, themes: DOCUMENT_THEMES.filter((theme) => theme.group === key) })).filter(
    (group) => group.themes.length > 0,
  );
}

const SURFACE_CLASSES = 'max-w-none focus:outline-none';

export function editorProseClass(id: string | null | undefined): string {
  const surface = `${SURFACE_CLASSES} min-h-[60vh] px-2 py-4`;
  return id ? surface : `prose prose-neutral dark:prose-invert ${surface}`;
}

export function documentProseClass(id: string | null | undefined): string {
  return id ? SURFACE_CLASSES : `prose prose-neutral dark:prose-invert ${SURFACE_CLASSES}`;
}
