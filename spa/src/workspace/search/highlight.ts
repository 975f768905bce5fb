// Marks every case-insensitive occurrence of a search text inside a title or
// snippet. The text is escaped, so "a.b(" matches those three characters and
// nothing else; the parts are rendered as text, never as HTML.

export interface HighlightPart {
  text: string;
  marked: boolean;
}

const PATTERN_SYNTAX = /[\\^$.*+?()[\]{}|/]/g;

/** The pattern of a search text, or null when there is nothing to mark. */
export function highlightPattern(text: string): RegExp | null {
  if (text === '') return null;
  return new RegExp(text.replace(PATTERN_SYNTAX, '\\$&'), 'giu');
}

export function highlightParts(text: string, pattern: RegExp | null): HighlightPart[] {
  if (!pattern || text === '') return [{ text, marked: false }];
  const parts: HighlightPart[] = [];
  let last = 0;
  for (const match of text.matchAll(pattern)) {
    if (match.index > last) parts.push({ text: text.slice(last, match.index), marked: false });
    parts.push({ text: match[0], marked: true });
    last = match.index + match[0].length;
  }
  if (last < text.length) parts.push({ text: text.slice(last), marked: false });
  return parts;
}
