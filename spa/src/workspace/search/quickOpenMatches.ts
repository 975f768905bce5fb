// Quick open filters the document list in the page: a title matches when it
// holds the typed text, both lower-cased by the locale's rules.

export const QUICK_OPEN_LIMIT = 50;

export interface QuickOpenIndex<T extends { title: string }> {
  documents: readonly T[];
  /** Each title lower-cased once, so a keystroke only compares. */
  lowered: readonly string[];
}

export function quickOpenIndex<T extends { title: string }>(documents: readonly T[]): QuickOpenIndex<T> {
  return { documents, lowered: documents.map((document) => document.title.toLocaleLowerCase()) };
}

export interface QuickOpenMatches<T> {
  /** The first matches in the list's own order. */
  rows: T[];
  /** More documents match than are shown. */
  more: boolean;
}

export function quickOpenMatches<T extends { title: string }>(
  index: QuickOpenIndex<T>,
  text: string,
  limit = QUICK_OPEN_LIMIT,
): QuickOpenMatches<T> {
  const needle = text.trim().toLocaleLowerCase();
  const rows: T[] = [];
  for (let i = 0; i < index.documents.length; i += 1) {
    if (!index.lowered[i].includes(needle)) continue;
    if (rows.length === limit) return { rows, more: true };
    rows.push(index.documents[i]);
  }
  return { rows, more: false };
}
