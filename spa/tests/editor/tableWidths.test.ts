import MarkdownIt from 'markdown-it';
import { describe, expect, it } from 'vitest';
import { parseTableWidthsLine, tableWidths } from '../../src/editor/markdown/tableWidths';
import { codec } from './markdownCodec';

function cellWidths(markdown: string): (number[] | null)[][] {
  const rows: (number[] | null)[][] = [];
  codec.parse(markdown).descendants((node) => {
    if (node.type.name === 'tableRow') {
      const row: (number[] | null)[] = [];
      node.forEach((cell) => row.push(cell.attrs.colwidth));
      rows.push(row);
      return false;
    }
    return true;
  });
  return rows;
}

const TABLE = '| a | b | c |\n|---|---|---|\n| 1 | 2 | 3 |';

describe('the widths comment line', () => {
  it.each([
    ['<!-- vantrel-table-widths: 120,,300 -->', [120, 0, 300]],
    ['  <!--vantrel-table-widths:40,2000-->  ', [40, 2000]],
    ['<!-- vantrel-table-widths: 39, 2001, 1 2, 100 -->', [0, 0, 0, 100]],
    ['<!-- vantrel-table-widths: 0,, 3000 -->', null],
    ['<!-- vantrel-table-widths: 39.6 -->', null],
    ['<!-- vantrel-table-widths: 100 --> x', null],
    ['<!-- other-widths: 100 -->', null],
  ])('%s', (line, widths) => {
    expect(parseTableWidthsLine(line)).toEqual(widths);
  });
});

describe('widths reaching a table', () => {
  it('gives each cell its column width, skipping empty positions', () => {
    expect(cellWidths(`<!-- vantrel-table-widths: 120,,300 -->\n${TABLE}`)).toEqual([
      [[120], null, [300]],
      [[120], null, [300]],
    ]);
  });

  it('crosses blank lines but not other blocks', () => {
    expect(cellWidths(`<!-- vantrel-table-widths: 120 -->\n\n\n${TABLE}`)[0][0]).toEqual([120]);
    expect(cellWidths(`<!-- vantrel-table-widths: 120 -->\n\npara\n\n${TABLE}`)[0][0]).toBeNull();
  });

  it('cannot interrupt a paragraph', () => {
    const parsed = codec.parse(`text\n<!-- vantrel-table-widths: 120 -->\n\n${TABLE}`);
    expect(parsed.firstChild?.textContent).toBe('text <!-- vantrel-table-widths: 120 -->');
    expect(cellWidths(`text\n<!-- vantrel-table-widths: 120 -->\n\n${TABLE}`)[0][0]).toBeNull();
  });

  it('leaves an all-invalid line in the body as text', () => {
    const line = '<!-- vantrel-table-widths: 0,, 3000 -->';
    expect(codec.parse(`${line}\n\n${TABLE}`).firstChild?.textContent).toBe(line);
  });

  it('renders nothing for the line in preview HTML and installs once per parser', () => {
    const md = new MarkdownIt();
    tableWidths(md);
    const rules = (md.block.ruler as unknown as { __rules__: unknown[] }).__rules__.length;
    tableWidths(md);
    expect((md.block.ruler as unknown as { __rules__: unknown[] }).__rules__.length).toBe(rules);
    expect(md.render(`<!-- vantrel-table-widths: 120 -->\n${TABLE}`)).toMatch(/^<table data-vantrel-table-widths="120">/);
  });
});
