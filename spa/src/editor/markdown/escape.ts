/**
 * Escapes of plain text in the stored Markdown. Text is written one source character at a
 * time so that the inline writer can still move emphasis delimiters across characters.
 * Whether "_" and "&" need a backslash depends on what ends up written next to them, so
 * they stay pending until the line is complete.
 */

const BACKSLASHED = new Set(['`', '*', '\\', '~', '[', ']', '$']);
const PENDING = '\uE000';
const ENTITY_START = /^&#?[A-Za-z0-9]+;/;
const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const SPECIAL = /[<>&`*\\~[\]_$]/;

/**
 * The written form of each character (code point) of `text`, with "_" and "&" pending;
 * `entities` adds the "&lt;"/"&gt;" step.
 */
export function escapeCharacters(text: string, entities: boolean): string[] {
  const chars = Array.from(text);
  if (!SPECIAL.test(text)) return chars;
  return chars.map((char) => {
    if (entities && char === '<') return '&lt;';
    if (entities && char === '>') return '&gt;';
    if (char === '_' || char === '&') return PENDING + char;
    if (BACKSLASHED.has(char)) return `\\${char}`;
    return char;
  });
}

/** A written piece as the reader sees it while the escape is still pending. */
export function visible(piece: string): string {
  return piece.startsWith(PENDING) ? piece.slice(1) : piece;
}

/**
 * Settles the pending escapes of a line of written pieces: "_" keeps no backslash only
 * between two letters or digits, "&" gets one where it would start an entity.
 */
export function resolvePending(pieces: readonly string[]): string {
  let out = '';
  for (let i = 0; i < pieces.length; i++) {
    const piece = pieces[i];
    if (!piece.startsWith(PENDING)) {
      out += piece;
      continue;
    }
    const char = piece[1];
    if (char === '_') {
      const before = Array.from(visible(pieces[i - 1] ?? '')).at(-1) ?? '';
      const after = Array.from(visible(pieces[i + 1] ?? ''))[0] ?? '';
      out += LETTER_OR_DIGIT.test(before) && LETTER_OR_DIGIT.test(after) ? '_' : '\\_';
    } else {
      let following = '&';
      for (let k = i + 1; k < pieces.length && following.length < 40; k++) following += visible(pieces[k]);
      out += ENTITY_START.test(following) ? '\\&' : '&';
    }
  }
  return out;
}

export function escapeBackslashes(text: string): string {
  return resolvePending(escapeCharacters(text, false));
}

/**
 * Where text that begins a line of a paragraph (its start, or after a hard break) needs a
 * backslash so that it cannot be read as the start of another block: the index of the
 * character to escape, or -1. `afterBreak` also guards setext underlines.
 */
export function lineStartEscapeIndex(lineText: string, afterBreak: boolean): number {
  if (/^#{1,6}(?=\s|$)/.test(lineText)) return 0;
  const number = /^\d{1,9}(?=[.)](?:\s|$))/.exec(lineText);
  if (number) return number[0].length;
  if (/^\+(?=\s|$)/.test(lineText) || lineText.startsWith('-') || (afterBreak && lineText.startsWith('='))) return 0;
  return -1;
}
