/**
 * Escapes of plain text in the stored Markdown. Text is written one source character at a
 * time so that the inline writer can still move emphasis delimiters across characters.
 */

const BACKSLASHED = new Set(['`', '*', '\\', '~', '[', ']', '_', '$']);
const ENTITY_START = /^&#?[A-Za-z0-9]+;/;
const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;

const SPECIAL = /[<>&`*\\~[\]_$]/;

function keepsUnderscore(chars: readonly string[], index: number): boolean {
  return LETTER_OR_DIGIT.test(chars[index - 1] ?? '') && LETTER_OR_DIGIT.test(chars[index + 1] ?? '');
}

/**
 * The written form of each character (code point) of `text`; `entities` adds the
 * "&lt;"/"&gt;" step.
 */
export function escapeCharacters(text: string, entities: boolean): string[] {
  const chars = Array.from(text);
  if (!SPECIAL.test(text)) return chars;
  return chars.map((char, i) => {
    if (entities && char === '<') return '&lt;';
    if (entities && char === '>') return '&gt;';
    // An "&" that would start an entity is decoded on reload unless escaped.
    if (char === '&') return ENTITY_START.test(chars.slice(i, i + 40).join('')) ? '\\&' : char;
    if (BACKSLASHED.has(char) && !(char === '_' && keepsUnderscore(chars, i))) return `\\${char}`;
    return char;
  });
}

export function escapeBackslashes(text: string): string {
  return escapeCharacters(text, false).join('');
}

/**
 * Escapes for text that begins a line of a paragraph (its start, or after a hard break),
 * applied in place to the escaped characters so that the text cannot be read as the start
 * of another block. `afterBreak` also guards setext underlines.
 */
export function escapeLineStart(text: string, characters: string[], afterBreak: boolean): void {
  const hashes = /^#{1,6}(?=\s|$)/.exec(text);
  if (hashes) {
    characters[0] = `\\${characters[0]}`;
    return;
  }
  const number = /^\d{1,9}(?=[.)](?:\s|$))/.exec(text);
  if (number) {
    const delimiter = number[0].length;
    characters[delimiter] = `\\${characters[delimiter]}`;
    return;
  }
  if (/^\+(?=\s|$)/.test(text) || text.startsWith('-') || (afterBreak && text.startsWith('='))) {
    characters[0] = `\\${characters[0]}`;
  }
}
