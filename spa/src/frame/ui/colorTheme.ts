export type ColorTheme = 'light' | 'dark';

export const COLOR_THEME_STORAGE_KEY = 'vantrel-theme';

function storedTheme(): string | null {
  try {
    return window.localStorage.getItem(COLOR_THEME_STORAGE_KEY);
  } catch {
    return null;
  }
}

/** The user's stored choice, else the system's colour-scheme preference. */
export function readColorTheme(): ColorTheme {
  if (typeof window === 'undefined') return 'light';
  const stored = storedTheme();
  if (stored === 'light' || stored === 'dark') return stored;
  return window.matchMedia?.('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
}

/** Shows a theme without remembering it as the user's choice. */
export function showColorTheme(theme: ColorTheme): void {
  document.documentElement.classList.toggle('dark', theme === 'dark');
}

export function applyColorTheme(theme: ColorTheme): void {
  showColorTheme(theme);
  try {
    window.localStorage.setItem(COLOR_THEME_STORAGE_KEY, theme);
  } catch {
    // The theme still applies to this page; only remembering it failed.
  }
}
