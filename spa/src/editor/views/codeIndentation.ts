export const CODE_INDENT = '    ';

/** A code block's text with a selection, as offsets into the text. */
export interface CodeEdit {
  text: string;
  from: number;
  to: number;
}

function lineStartsIn(text: string, from: number, to: number): number[] {
  const starts = [text.lastIndexOf('\n', from - 1) + 1];
  for (let i = text.indexOf('\n', from); i !== -1 && i < to; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

/** Tab: four spaces at the cursor, or before every selected line. */
export function indentCode({ text, from, to }: CodeEdit): CodeEdit {
  if (from === to) {
    return { text: text.slice(0, from) + CODE_INDENT + text.slice(to), from: from + CODE_INDENT.length, to: from + CODE_INDENT.length };
  }
  const starts = lineStartsIn(text, from, to);
  let result = text;
  for (const start of [...starts].reverse()) result = result.slice(0, start) + CODE_INDENT + result.slice(start);
  return { text: result, from: from + CODE_INDENT.length, to: to + CODE_INDENT.length * starts.length };
}

function leadingSpaces(text: string, start: number): number {
  let count = 0;
  while (count < CODE_INDENT.length && text[start + count] === ' ') count += 1;
  return count;
}

/** Shift+Tab: up to four leading spaces off the cursor's line or every selected line; the cursor keeps its character. */
export function outdentCode({ text, from, to }: CodeEdit): CodeEdit {
  const starts = lineStartsIn(text, from, to);
  let result = text;
  let newFrom = from;
  let newTo = to;
  for (const start of [...starts].reverse()) {
    const removed = leadingSpaces(result, start);
    if (removed === 0) continue;
    result = result.slice(0, start) + result.slice(start + removed);
    const shift = (position: number) => (position <= start ? position : Math.max(start, position - removed));
    newFrom = shift(newFrom);
    newTo = shift(newTo);
  }
  return { text: result, from: newFrom, to: newTo };
}
