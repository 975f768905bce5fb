export const DEFAULT_MATCH_LIMIT = 2000;

export interface TextMatch {
  from: number;
  to: number;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
}

/**
 * Every place where the query occurs in the text, case-insensitively, as UTF-16 offsets (the
 * unit the editor counts text positions in). Overlapping matches restart one code point after
 * the previous match's start, so a character outside the Basic Multilingual Plane is never split.
 */
export function findTextMatches(text: string, query: string, limit = DEFAULT_MATCH_LIMIT, overlapping = false): TextMatch[] {
  const pattern = queryPattern(query);
  return pattern ? matchesOf(pattern, text, limit, overlapping) : [];
}

/** The compiled search for a query, to run over many texts; null for a query that matches nothing. */
export function queryPattern(query: string): RegExp | null {
  // NUL stands for inline leaves in the editor's block texts; a query holding one matches nothing.
  if (query === '' || query.includes('\0')) return null;
  return new RegExp(escapeRegExp(query), 'giu');
}

export function matchesOf(pattern: RegExp, text: string, limit = DEFAULT_MATCH_LIMIT, overlapping = false): TextMatch[] {
  const matches: TextMatch[] = [];
  if (!(limit > 0)) return matches;
  eachMatch(pattern, text, overlapping, (from, to) => matches.push({ from, to }) < limit);
  return matches;
}

/**
 * Visits each match's start and end offsets in order, while `visit` answers true. The pattern is
 * a query's (`queryPattern`): a literal, whose every match is as long as the first, since case
 * folding never maps a character to one of another length. Only the first match is read out in
 * full; the rest are found by testing, which builds no match object for each of thousands.
 */
export function eachMatch(pattern: RegExp, text: string, overlapping: boolean, visit: (from: number, to: number) => boolean): void {
  pattern.lastIndex = 0;
  const first = pattern.exec(text);
  if (first === null) return;
  const length = first[0].length;
  let from = first.index;
  for (;;) {
    if (!visit(from, from + length)) return;
    if (overlapping) {
      const code = text.codePointAt(from) ?? 0;
      pattern.lastIndex = from + (code > 0xffff ? 2 : 1);
    } else if (length === 0) {
      pattern.lastIndex = from + 1;
    }
    if (!pattern.test(text)) return;
    from = pattern.lastIndex - length;
  }
}

/** The next match index when stepping in a direction, wrapping at both ends; -1 when there is none. */
export function wrapMatchIndex(current: number, total: number, direction: 1 | -1): number {
  if (total <= 0) return -1;
  if (current < 0 || current > total - 1) return direction === 1 ? 0 : total - 1;
  return (current + direction + total) % total;
}
