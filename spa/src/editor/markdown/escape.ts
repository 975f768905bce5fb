/**
 * Escapes of plain text in the stored Markdown. Escaped characters are kept as separate
 * pieces so that the inline writer can still move emphasis delimiters across characters.
 * Whether "_" and "&" need a backslash depends on what ends up written next to them, so
 * they stay pending until the line is complete.
 */

const BACKSLASHED = new Set(['`', '*', '\\', '~', '[', ']', '$']);
const PENDING = '\uE000';
const ENTITY_START = /^&#?[A-Za-z0-9]+;/;
const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const SPECIAL = /[<>&`*\\~[\]_$]/;

/** Text as written pieces: runs of characters written as they are, and single escaped ones. */
export interface EscapedText {
  pieces: string[];
  /** The source text of each piece. */
  raws: string[];
}

function escapeCharacter(char: string, entities: boolean): string {
  if (entities && char === '<') return '&lt;';
  if (entities && char === '>') return '&gt;';
  if (char === '_' || char === '&') return PENDING + char;
  if (BACKSLASHED.has(char)) return `\\${char}`;
  return char;
}

const SPECIAL_ALL = /[<>&`*\\~[\]_$]/g;

/** `entities` adds the "&lt;"/"&gt;" step; "_" and "&" stay pending. */
export function escapeText(text: string, entities: boolean): EscapedText {
  if (!SPECIAL.test(text)) return { pieces: [text], raws: [text] };
  const pieces: string[] = [];
  const raws: string[] = [];
  let last = 0;
  for (const match of text.matchAll(SPECIAL_ALL)) {
    const char = match[0];
    const written = escapeCharacter(char, entities);
    if (written === char) continue;
    const index = match.index;
    if (index > last) {
      const run = text.slice(last, index);
      pieces.push(run);
      raws.push(run);
    }
    pieces.push(written);
    raws.push(char);
    last = index + 1;
  }
  if (last < text.length) {
    const run = text.slice(last);
    pieces.push(run);
    raws.push(run);
  }
  return { pieces, raws };
}

/** Whether a piece stands for one escaped character (it cannot be split). */
export function isEscapedPiece(piece: string): boolean {
  return piece.startsWith('\\') || piece.startsWith('&') || piece.startsWith(PENDING);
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
  return resolvePending(escapeText(text, false).pieces);
}

/**
 * Where text that begins a line of a paragraph (its start, or after a hard break) needs a
 * backslash so that it cannot be read as the start of another block: the index of the
 * character to escape, or -1.
 */
export function lineStartEscapeIndex(lineText: string, afterBreak: boolean): number {
  if (/^#{1,6}(?=\s|$)/.test(lineText)) return 0;
  const number = /^\d{1,9}(?=[.)](?:\s|$))/.exec(lineText);
  if (number) return number[0].length;
  if (/^\+(?=\s|$)/.test(lineText) || lineText.startsWith('-')) return 0;
  // After a break the line also follows another line of the paragraph, which it could turn
  // into a setext heading ("===") or a table header (":--|:--").
  if (afterBreak && /^[=:|]/.test(lineText)) return 0;
  return -1;
}
