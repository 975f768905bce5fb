import { Table as BaseTable, TableCell as BaseTableCell, TableHeader as BaseTableHeader, TableRow } from '@tiptap/extension-table';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { columnResizingPluginKey, tableEditingKey } from '@tiptap/pm/tables';
import type { MarkdownWriteContext } from '../markdown/types';
import { TABLE_WIDTHS_RULE, isStoredColumnWidth } from '../markdown/tableWidths';
import { withCellSelectionTracking } from '../tables/cellSelectionTracking';
import { tableColumnResizing } from '../tables/columnResizing';
import { withTextOnlyChangesSpared } from '../tables/textOnlyChanges';

export const TABLE_CELL_MIN_WIDTH = 96;

interface GridRow {
  /** The cell written at each column; null for empty and spanned positions. */
  cells: (ProseMirrorNode | null)[];
  /** The cell covering each column and that column's index within the cell's span. */
  covering: ({ cell: ProseMirrorNode; offset: number } | null)[];
}

/** Places cells as the table renders them: row spans from above push cells right. */
export function tableGrid(table: ProseMirrorNode): GridRow[] {
  const rows: GridRow[] = [];
  const spannedFromAbove: { cell: ProseMirrorNode; offset: number }[][] = [];
  table.forEach((row, _offset, rowIndex) => {
    const grid: GridRow = { cells: [], covering: [] };
    const above = spannedFromAbove[rowIndex] ?? [];
    let column = 0;
    const skipCovered = () => {
      while (above[column]) {
        grid.cells[column] = null;
        grid.covering[column] = above[column];
        column++;
      }
    };
    row.forEach((cell) => {
      skipCovered();
      const colspan = Math.max(1, Number(cell.attrs.colspan) || 1);
      const rowspan = Math.max(1, Number(cell.attrs.rowspan) || 1);
      for (let k = 0; k < colspan; k++) {
        grid.cells[column + k] = k === 0 ? cell : null;
        grid.covering[column + k] = { cell, offset: k };
        for (let r = 1; r < rowspan; r++) {
          (spannedFromAbove[rowIndex + r] ??= [])[column + k] = { cell, offset: k };
        }
      }
      column += colspan;
    });
    skipCovered();
    rows.push(grid);
  });
  const width = Math.max(1, ...rows.map((row) => row.cells.length));
  for (const row of rows) {
    for (let column = 0; column < width; column++) {
      row.cells[column] ??= null;
      row.covering[column] ??= null;
    }
  }
  return rows;
}

function columnAlignment(rows: GridRow[], column: number): string | null {
  for (const row of rows) {
    const align = row.covering[column]?.cell.attrs.align;
    if (align === 'left' || align === 'right' || align === 'center') return align;
  }
  return null;
}

function columnWidth(rows: GridRow[], column: number): number | null {
  for (const row of rows) {
    const covering = row.covering[column];
    const widths = covering?.cell.attrs.colwidth;
    const width = Array.isArray(widths) ? widths[covering!.offset] : null;
    if (isStoredColumnWidth(width)) return Math.round(width);
  }
  return null;
}

const DELIMITERS: Record<string, string> = { left: ':--', right: '--:', center: ':--:' };

/** A cell on one line: text blocks as inline Markdown, other blocks by their contents. */
function cellText(cell: ProseMirrorNode, context: MarkdownWriteContext): string {
  const parts: string[] = [];
  const visit = (node: ProseMirrorNode) => {
    let text: string;
    if (node.type.name === 'paragraph' || node.type.name === 'heading') {
      text = context.inline(node, { lineStart: true, singleLine: true });
    } else if (node.type.name === 'image') {
      text = context.block(node);
    } else if (node.isText) {
      text = context.escapeBackslashes(node.text ?? '');
    } else if (node.isLeaf) {
      text = context.escapeBackslashes(node.textContent);
    } else {
      node.forEach(visit);
      return;
    }
    if (text !== '') parts.push(text);
  };
  cell.forEach(visit);
  return parts.join(' ').replace(/\n/g, ' ').trim().replace(/\|/g, '\\|');
}

export function writeTable(table: ProseMirrorNode, context: MarkdownWriteContext): string {
  const rows = tableGrid(table);
  const width = rows.length > 0 ? rows[0].cells.length : 1;
  const columns = Array.from({ length: width }, (_, column) => column);
  const frame = (cells: string[]) => `| ${cells.join(' | ')} |`;
  const lines: string[] = [];
  const widths = columns.map((column) => columnWidth(rows, column));
  if (widths.some((value) => value !== null)) {
    lines.push(`<!-- ${TABLE_WIDTHS_RULE}: ${widths.map((value) => value ?? '').join(',')} -->`);
  }
  const written = rows.map((row) => frame(row.cells.map((cell) => (cell ? cellText(cell, context) : ''))));
  lines.push(written[0] ?? frame(columns.map(() => '')));
  lines.push(frame(columns.map((column) => DELIMITERS[columnAlignment(rows, column) ?? ''] ?? '---')));
  lines.push(...written.slice(1));
  return lines.join('\n');
}

export const Table = BaseTable.extend({
  toMarkdown: {
    block: (node, context) => writeTable(node, context),
  },

  // The framework's plugins, with column dragging bounded to what the body keeps, our own mouse
  // cell selection, and no look for broken tables after text-only replacements.
  addProseMirrorPlugins() {
    return (this.parent?.() ?? []).map((plugin) => {
      if (plugin.spec.key === columnResizingPluginKey) return tableColumnResizing(this.options.handleWidth, this.options.cellMinWidth);
      if (plugin.spec.key === tableEditingKey) return withCellSelectionTracking(withTextOnlyChangesSpared(plugin));
      return plugin;
    });
  },
}).configure({ resizable: true, cellMinWidth: TABLE_CELL_MIN_WIDTH });

/**
 * A cell's widths from its own attribute, else from the table's column group. The column
 * group is looked up only when the table has one: looking for it in every cell of a long
 * body made loading it quadratic.
 */
export function readColwidth(element: HTMLElement): number[] | null {
  const own = element.getAttribute('colwidth');
  if (own) return own.split(',').map((width) => Number.parseInt(width, 10));
  const table = element.closest('table');
  const groups = table ? Array.from(table.children).filter((child) => child.tagName.toLowerCase() === 'colgroup') : [];
  if (groups.length === 0 || !element.parentElement) return null;
  const columns = groups.flatMap((group) => Array.from(group.children));
  const width = columns[Array.from(element.parentElement.children).indexOf(element)]?.getAttribute('width');
  return width ? [Number.parseInt(width, 10)] : null;
}

const colwidthAttribute = { colwidth: { default: null, parseHTML: readColwidth } };

export const TableCell = BaseTableCell.extend({
  addAttributes() {
    return { ...this.parent?.(), ...colwidthAttribute };
  },
});

export const TableHeader = BaseTableHeader.extend({
  addAttributes() {
    return { ...this.parent?.(), ...colwidthAttribute };
  },
});

export { TableRow };
