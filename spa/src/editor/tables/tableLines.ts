/** The cells of a typed table line: outer pipes dropped, split at pipes that no backslash escapes. */
export function tableLineCells(line: string): string[] {
  let text = line.trim();
  if (text.startsWith('|')) text = text.slice(1);
  if (text.endsWith('|') && !isEscapedAt(text, text.length - 1)) text = text.slice(0, -1);
  const cells: string[] = [];
  let current = '';
  for (let index = 0; index < text.length; index++) {
    const char = text[index];
    if (char === '\\' && index + 1 < text.length) {
      current += char + text[index + 1];
      index++;
    } else if (char === '|') {
      cells.push(current.trim());
      current = '';
    } else {
      current += char;
    }
  }
  cells.push(current.trim());
  return cells;
}

function isEscapedAt(text: string, index: number): boolean {
  let backslashes = 0;
  for (let i = index - 1; i >= 0 && text[i] === '\\'; i--) backslashes++;
  return backslashes % 2 === 1;
}

const DELIMITER_CELL = /^:?-+:?$/;

export function isTableDelimiterLine(line: string): boolean {
  return line.includes('|') && tableLineCells(line).every((cell) => DELIMITER_CELL.test(cell));
}

/** A line that starts a table when Enter is pressed after it. */
export function isTableHeaderLine(line: string): boolean {
  const text = line.trim();
  return text.length > 1 && text.startsWith('|') && text.endsWith('|') && !isTableDelimiterLine(text) && tableLineCells(text).length >= 2;
}

/** The Markdown of a new table: the given lines, then one row of empty cells. */
export function newTableMarkdown(header: string, delimiter: string | null, columns: number): string {
  const frame = (cells: string[]) => `| ${cells.join(' | ')} |`;
  const empty = Array.from({ length: columns }, () => '');
  return [header, delimiter ?? frame(empty.map(() => '---')), frame(empty)].join('\n');
}
