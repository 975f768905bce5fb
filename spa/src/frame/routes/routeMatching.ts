// Which area of the application a path belongs to: page width, the editor's
// fixed-height frame, and the pages that work in local mode.

/** The path equals the prefix or continues it after a "/"; the prefix "/" matches only the root. */
export function matchesRoute(pathname: string, prefix: string): boolean {
  const path = pathname.replace(/\/+$/, '') || '/';
  if (prefix === '/') return path === '/';
  return path === prefix || path.startsWith(`${prefix}/`);
}

export function isEditorRoute(pathname: string): boolean {
  return matchesRoute(pathname, '/editor');
}

export type PageWidth = 'full' | '7xl' | '6xl' | '5xl' | '3xl';

const PAGE_WIDTHS: ReadonlyArray<readonly [string, PageWidth]> = [
  ['/editor', 'full'],
  ['/settings', '7xl'],
  ['/dashboard', '5xl'],
  ['/ai-settings', '5xl'],
  ['/mcp/activity', '5xl'],
  ['/documents', '5xl'],
  ['/docs', '6xl'],
  ['/changelog', '5xl'],
  ['/admin', '6xl'],
  ['/share', '3xl'],
  ['/privacy', '5xl'],
  ['/terms', '5xl'],
  ['/cookies', '5xl'],
  ['/', '6xl'],
];

/** The width of the longest matching prefix, "6xl" when none matches. */
export function pageWidth(pathname: string): PageWidth {
  let best: readonly [string, PageWidth] | null = null;
  for (const entry of PAGE_WIDTHS) {
    if (matchesRoute(pathname, entry[0]) && (!best || entry[0].length > best[0].length)) best = entry;
  }
  return best?.[1] ?? '6xl';
}

const WIDTH_CLASSES: Readonly<Record<PageWidth, string>> = {
  full: 'w-full px-3',
  '7xl': 'mx-auto w-full max-w-7xl px-4 sm:px-6',
  '6xl': 'mx-auto w-full max-w-6xl px-4 sm:px-6',
  '5xl': 'mx-auto w-full max-w-5xl px-4 sm:px-6',
  '3xl': 'mx-auto w-full max-w-3xl px-4 sm:px-6',
};

export function pageWidthClass(pathname: string): string {
  return WIDTH_CLASSES[pageWidth(pathname)];
}

const LOCAL_MODE_PREFIXES = ['/changelog', '/cookies', '/docs', '/documents', '/editor', '/privacy', '/space', '/terms', '/trash'];

/** Pages that work without the network; local mode shows a card in place of any other. */
export function isLocalModeRoute(pathname: string): boolean {
  return matchesRoute(pathname, '/') || LOCAL_MODE_PREFIXES.some((prefix) => matchesRoute(pathname, prefix));
}
