/** Rows of cell texts, all of one length, with at least two cells in all. */
export type TabularGrid = string[][];

// HTML itself caps a cell's column span at 1000; row spans are cut at the table's last row.
const MAX_COLSPAN = 1000;

function spanOf(cell: Element, name: 'colspan' | 'rowspan', limit: number): number {
  const value = Number.parseInt(cell.getAttribute(name) ?? '', 10);
  return Number.isFinite(value) && value >= 1 ? Math.min(value, limit) : 1;
}

const cellText = (cell: Element) => (cell.textContent ?? '').replace(/\s+/g, ' ').trim();

/**
 * The grid of the first table in clipboard HTML, or 'not-tabular' when that table holds an image
 * (an image table is content, not data). The HTML is parsed into an inert document: nothing in it
 * loads or runs, and only cell texts leave it.
 */
function gridFromHtml(html: string): TabularGrid | 'not-tabular' | null {
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  const table = parsed.querySelector('table');
  if (!table) return null;
  if (table.querySelector('img')) return 'not-tabular';
  const rows = Array.from((table as HTMLTableElement).rows ?? table.querySelectorAll('tr'));
  const grid: string[][] = rows.map(() => []);
  const covered: boolean[][] = rows.map(() => []);
  rows.forEach((row, rowIndex) => {
    let column = 0;
    for (const cell of Array.from(row.children).filter((child) => child.tagName === 'TD' || child.tagName === 'TH')) {
      while (covered[rowIndex][column]) column++;
      const colspan = spanOf(cell, 'colspan', MAX_COLSPAN);
      const rowspan = spanOf(cell, 'rowspan', rows.length - rowIndex);
      for (let r = 0; r < rowspan; r++) {
        for (let c = 0; c < colspan; c++) {
          covered[rowIndex + r][column + c] = true;
          grid[rowIndex + r][column + c] = r === 0 && c === 0 ? cellText(cell) : '';
        }
      }
      column += colspan;
    }
  });
  return grid.map((row) => Array.from(row, (text) => text ?? ''));
}

function gridFromTabSeparated(text: string): TabularGrid | null {
  if (!text.includes('\t')) return null;
  const lines = text.replace(/\r\n?/g, '\n').replace(/\n+$/, '').split('\n');
  const rows = lines.map((line) => line.split('\t'));
  if (rows.length < 2 || rows[0].length < 2 || rows.some((row) => row.length !== rows[0].length)) return null;
  return rows;
}

function normalised(grid: TabularGrid): TabularGrid | null {
  const rows = grid.filter((row) => row.length > 0).map((row) => row.map((text) => text.replace(/\r\n?|\n/g, ' ')));
  const width = Math.max(0, ...rows.map((row) => row.length));
  if (rows.length === 0 || width === 0 || rows.length * width < 2) return null;
  return rows.map((row) => [...row, ...Array.from({ length: width - row.length }, () => '')]);
}

/** Clipboard content that forms table cells: a spreadsheet's or web page's table, or tab-separated lines. */
export function readTabularClipboard(text: string | null | undefined, html: string | null | undefined): TabularGrid | null {
  if (html && html.trim()) {
    const grid = gridFromHtml(html);
    return grid === null || grid === 'not-tabular' ? null : normalised(grid);
  }
  const grid = text ? gridFromTabSeparated(text) : null;
  return grid ? normalised(grid) : null;
}
