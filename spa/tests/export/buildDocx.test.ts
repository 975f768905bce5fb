import {
  AlignmentType,
  BorderStyle,
  Document,
  ExternalHyperlink,
  ImageRun,
  LevelFormat,
  Packer,
  Paragraph,
  ShadingType,
  Table,
  TableCell,
  TableLayoutType,
  TableRow,
  TextRun,
  UnderlineType,
  VerticalAlign,
  WidthType,
  type IParagraphOptions,
  type IRunOptions,
} from 'docx';
import { strFromU8, unzipSync } from 'fflate';
import { describe, expect, it, vi } from 'vitest';
import { buildDocx, scaledImageSize } from '../../src/export/buildDocx';
import { LINE_BREAK_RUN, paragraphXml, runXml, tableXml, type ParagraphLook, type RunLook } from '../../src/export/docxBody';
import { packDocx } from '../../src/export/docxPackage';
import { xmlText } from '../../src/export/docxXml';
import { surfaceEditor } from '../editor/surfaceHarness';

const SVG = new TextEncoder().encode('<svg xmlns="http://www.w3.org/2000/svg"/>');

async function docxParts(markdown: string, title: string): Promise<Record<string, string>> {
  const editor = surfaceEditor(markdown);
  const blob = await buildDocx(editor, title, { imageFailed: 'Export failed' }, {
    readImage: async (source) => (source.endsWith('.svg') ? new Response(SVG) : new Response(null, { status: 404 })),
  });
  const files = unzipSync(new Uint8Array(await blob.arrayBuffer()));
  return Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name, strFromU8(bytes)]));
}

const SAMPLE = [
  '# One',
  '',
  '3. three',
  '4. four',
  '',
  '- a',
  '  - b',
  '    - c',
  '      - d',
  '        - e',
  '          - f',
  '            - g',
  '',
  '> quoted',
  '>',
  '> - dropped item',
  '',
  '```',
  '中文 line',
  '',
  'plain()',
  '```',
  '',
  '| h1 | h2 |',
  '| --- | --- |',
  '| a | b |',
  '',
  '![diagram](https://example.com/d.svg)',
].join('\n');

describe('buildDocx', () => {
  it('writes the properties, the page, the styles and the footer', async () => {
    const parts = await docxParts('Text', '  A title  ');
    expect(parts['docProps/core.xml']).toContain('<dc:title>A title</dc:title>');
    expect(parts['docProps/core.xml']).toContain('<dc:creator>Vantrel</dc:creator>');
    expect(parts['docProps/core.xml']).toContain('<dc:description>Exported from Vantrel</dc:description>');
    const document = parts['word/document.xml'];
    expect(document).toMatch(/<w:pgSz w:w="11906" w:h="16838"/);
    expect(document).toMatch(/<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708"/);
    expect(document).toContain('<w:pStyle w:val="Title"/>');
    for (const style of ['VantrelQuote', 'VantrelCode', 'VantrelCaption', 'VantrelTableText']) {
      expect(parts['word/styles.xml']).toContain(`w:styleId="${style}"`);
    }
    expect(Object.values(parts).some((xml) => xml.includes('PAGE'))).toBe(true);
  });

  it('an empty title gives no title paragraph and no title property', async () => {
    const parts = await docxParts('Text', '   ');
    expect(parts['word/document.xml']).not.toContain('w:val="Title"');
    expect(parts['docProps/core.xml']).not.toContain('<dc:title>');
  });

  it('numbers lists on their own, caps nesting at level 5, and keeps only a quote’s paragraphs', async () => {
    const parts = await docxParts(SAMPLE, '');
    const numbering = parts['word/numbering.xml'];
    expect(numbering).toContain('<w:start w:val="3"/>');
    const document = parts['word/document.xml'];
    // One ordered list from 3 and seven nested bullet lists, each numbered on its own.
    expect(new Set(Array.from(document.matchAll(/<w:numId w:val="(\d+)"\/>/g), (match) => match[1])).size).toBe(8);
    const levels = Array.from(document.matchAll(/<w:ilvl w:val="(\d)"\/>/g), (match) => Number(match[1]));
    expect(levels).toEqual([0, 0, 0, 1, 2, 3, 4, 5, 5]);
    expect(document).toContain('quoted');
    expect(document).not.toContain('dropped item');
  });

  it('writes code lines with the right font, tables with a repeated header row, and an SVG as a placeholder', async () => {
    const parts = await docxParts(SAMPLE, '');
    const document = parts['word/document.xml'];
    const line = (text: string) => document.slice(0, document.indexOf(text)).split('<w:r>').pop()!;
    const paragraph = (text: string) => document.slice(0, document.indexOf(text)).split('<w:p>').pop()!;
    expect(line('中文 line')).toContain('w:ascii="Arial Unicode MS"');
    // Other lines take the code font from their paragraph's style.
    expect(line('plain()')).not.toContain('w:rFonts');
    expect(paragraph('plain()')).toContain('<w:pStyle w:val="VantrelCode"/>');
    const styles = parts['word/styles.xml'];
    expect(styles.slice(styles.indexOf('w:styleId="VantrelCode"')).split('</w:style>')[0]).toContain('w:ascii="Consolas"');
    expect(document).toContain('<w:t xml:space="preserve"> </w:t>');
    expect(document).toContain('<w:tblHeader/>');
    expect(document).toContain('[Export failed: diagram]');
  });
});

describe('packing', () => {
  // The header of a 2 x 1 PNG: enough for the library to take it as a PNG.
  const PNG = Uint8Array.from([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, 0, 2, 0, 0, 0, 1, 8, 2, 0, 0, 0]);

  async function partsOf(blob: Blob): Promise<Record<string, string>> {
    const files = unzipSync(new Uint8Array(await blob.arrayBuffer()));
    // Hyperlink relationship ids are random and drawing ids count on across files: both are numbered by first appearance.
    const ids = new Map<string, string>();
    const stable = (xml: string) =>
      xml.replace(/\b(r:id|Id|id)="([^"]+)"/g, (_, key: string, id: string) => `${key}="${ids.get(id) ?? (ids.set(id, `#${ids.size}`), `#${ids.size - 1}`)}"`);
    // The library's zip writer also lists the folders.
    return Object.fromEntries(
      Object.entries(files)
        .filter(([name]) => !name.endsWith('/'))
        .map(([name, bytes]) => [name, name.endsWith('.png') ? String(bytes.length) : stable(strFromU8(bytes))]),
    );
  }

  it("writes every part of a library document exactly as the library's own packer does", async () => {
    // Both files carry the same creation time.
    vi.useFakeTimers({ toFake: ['Date'], now: new Date('2026-03-01T12:00:00Z') });
    const build = () =>
      new Document({
        title: 'A & B',
        creator: 'Vantrel',
        numbering: { config: [{ reference: 'list', levels: [{ level: 0, format: LevelFormat.DECIMAL, text: '%1.', start: 3 }] }] },
        sections: [
          {
            children: [
              new Paragraph({ style: 'Title', children: [new TextRun('Marks & "quotes" <here>')] }),
              new Paragraph('braces of its own: {a} {{b}} {} }{ {list-1}'),
              new Paragraph({ numbering: { reference: 'list', level: 0, instance: 1 }, children: [new TextRun({ text: "it's", bold: true, italics: true })] }),
              new Paragraph({ children: [new ExternalHyperlink({ link: 'https://example.com/?a=1&b=2', children: [new TextRun('link')] })] }),
              new Paragraph({ children: [new ImageRun({ type: 'png', data: PNG, transformation: { width: 2, height: 1 } })] }),
              new Table({ rows: [new TableRow({ children: [new TableCell({ children: [new Paragraph('cell')] })] })] }),
            ],
          },
        ],
      });
    const ours = await partsOf(await packDocx(build()));
    const theirs = await partsOf(await Packer.toBlob(build()));
    vi.useRealTimers();
    expect(Object.keys(ours).sort()).toEqual(Object.keys(theirs).sort());
    for (const name of Object.keys(theirs)) expect(ours[name], name).toBe(theirs[name]);
    const document = ours['word/document.xml'];
    expect(document).toContain('Marks &amp; &quot;quotes&quot; &lt;here&gt;');
    // The image and the list got their ids; text that merely looks like a fill-in is filled as the library fills it.
    expect(document).toMatch(/<a:blip r:embed="rId\d+"/);
    expect(document).toMatch(/<w:numId w:val="\d+"\/>/);
    expect(document).toContain('braces of its own: {a} {{b}} {} }{ 2');
  });

  const prepared = (component: TextRun | Paragraph | Table) => xmlText(component.prepForXml({ stack: [] } as never));
  const FONT = { ascii: 'Consolas', hAnsi: 'Consolas', cs: 'Consolas', eastAsia: 'Arial Unicode MS' };

  it.each<[string, RunLook, IRunOptions]>([
    ['plain', {}, {}],
    ['bold and italic', { bold: true, italics: true }, { bold: true, italics: true }],
    ['struck and underlined', { strike: true, underline: true }, { strike: true, underline: { type: UnderlineType.SINGLE } }],
    ['inline code', { font: FONT, noProof: true, shading: 'F0F0F0' }, { font: FONT, noProof: true, shading: { type: ShadingType.CLEAR, fill: 'F0F0F0', color: 'auto' } }],
    ['coloured with a font', { font: FONT, noProof: true, color: '34383F' }, { font: FONT, noProof: true, color: '34383F' }],
    ['everything', { font: FONT, bold: true, italics: true, strike: true, noProof: true, color: '0969DA', size: 18, underline: true, shading: 'F0F0F0' },
      { font: FONT, bold: true, italics: true, strike: true, noProof: true, color: '0969DA', size: 18, underline: { type: UnderlineType.SINGLE }, shading: { type: ShadingType.CLEAR, fill: 'F0F0F0', color: 'auto' } }],
  ])('writes a %s run as the library does', (_, look, options) => {
    const text = `a < b & "c" 'd' > e`;
    expect(runXml(text, look)).toBe(prepared(new TextRun({ text, ...options })));
  });

  it('writes a line break as the library does', () => {
    expect(LINE_BREAK_RUN).toBe(prepared(new TextRun({ break: 1 })));
  });

  it('writes tables with spans, merges, header rows, indents and empty cells as the library does', () => {
    const cell = (text: string) => paragraphXml({ style: 'VantrelTableText' }, runXml(text));
    const libraryCell = (text: string) => new Paragraph({ style: 'VantrelTableText', children: [new TextRun(text)] });
    const line = { style: 'single', size: 4, color: 'DDD8CB' } as const;
    // Row 1: a header row. Row 2: a cell two columns wide reaching down three rows, then one.
    // Rows 3 and 4: the merge continues before their own cells; row 4's last cell is empty.
    const ours = tableXml({
      width: 9000,
      columnWidths: [3000, 3000, 3000],
      indent: 360,
      borders: line,
      cellMargins: { top: 100, bottom: 100, left: 120, right: 120 },
      rows: [
        { cantSplit: true, header: true, cells: ['h1', 'h2', 'h3'].map((text) => ({ width: 3000, centered: true, shading: 'F6F4EE', content: cell(text) })) },
        { cantSplit: true, header: false, cells: [{ width: 6000, columnSpan: 2, rowSpan: 3, centered: true, content: cell('wide') }, { width: 3000, centered: true, content: cell('a') }] },
        { cantSplit: true, header: false, cells: [{ width: 3000, centered: true, content: cell('b') }] },
        { cantSplit: true, header: false, cells: [{ width: 3000, centered: true, content: '' }] },
      ],
    });
    const centered = VerticalAlign.CENTER;
    const theirs = new Table({
      width: { size: 9000, type: WidthType.DXA },
      columnWidths: [3000, 3000, 3000],
      layout: TableLayoutType.FIXED,
      indent: { size: 360, type: WidthType.DXA },
      margins: { top: 100, bottom: 100, left: 120, right: 120 },
      borders: { top: line, bottom: line, left: line, right: line, insideHorizontal: line, insideVertical: line },
      rows: [
        new TableRow({
          cantSplit: true,
          tableHeader: true,
          children: ['h1', 'h2', 'h3'].map(
            (text) =>
              new TableCell({ width: { size: 3000, type: WidthType.DXA }, verticalAlign: centered, shading: { type: ShadingType.CLEAR, fill: 'F6F4EE', color: 'auto' }, children: [libraryCell(text)] }),
          ),
        }),
        new TableRow({
          cantSplit: true,
          tableHeader: false,
          children: [
            new TableCell({ width: { size: 6000, type: WidthType.DXA }, columnSpan: 2, rowSpan: 3, verticalAlign: centered, children: [libraryCell('wide')] }),
            new TableCell({ width: { size: 3000, type: WidthType.DXA }, verticalAlign: centered, children: [libraryCell('a')] }),
          ],
        }),
        new TableRow({ cantSplit: true, tableHeader: false, children: [new TableCell({ width: { size: 3000, type: WidthType.DXA }, verticalAlign: centered, children: [libraryCell('b')] })] }),
        new TableRow({ cantSplit: true, tableHeader: false, children: [new TableCell({ width: { size: 3000, type: WidthType.DXA }, verticalAlign: centered, children: [new Paragraph({ children: [] })] })] }),
      ],
    });
    expect(ours).toBe(prepared(theirs));
    expect(ours.match(/w:vMerge w:val="continue"/g)).toHaveLength(2);
  });

  it('writes a code block as the library does', () => {
    const none = { style: 'none', size: 0, color: 'auto' } as const;
    const code = paragraphXml({ style: 'VantrelCode' }, runXml('x'));
    const ours = tableXml({
      width: 8000,
      columnWidths: [8000],
      borders: none,
      rows: [{ cells: [{ width: 8000, borderLeft: { style: 'single', size: 14, color: 'B93B28' }, shading: 'F6F8FA', margins: { top: 140, bottom: 140, left: 180, right: 180 }, content: code }] }],
    });
    const theirs = new Table({
      width: { size: 8000, type: WidthType.DXA },
      columnWidths: [8000],
      layout: TableLayoutType.FIXED,
      borders: { top: none, bottom: none, left: none, right: none, insideHorizontal: none, insideVertical: none },
      rows: [
        new TableRow({
          children: [
            new TableCell({
              width: { size: 8000, type: WidthType.DXA },
              margins: { top: 140, bottom: 140, left: 180, right: 180 },
              shading: { type: ShadingType.CLEAR, fill: 'F6F8FA', color: 'auto' },
              borders: { left: { style: BorderStyle.SINGLE, size: 14, color: 'B93B28' } },
              children: [new Paragraph({ style: 'VantrelCode', children: [new TextRun('x')] })],
            }),
          ],
        }),
      ],
    });
    expect(ours).toBe(prepared(theirs));
  });

  it.each<[string, ParagraphLook, IParagraphOptions]>([
    ['empty', {}, {}],
    ['styled and indented', { style: 'Heading2', indent: { start: 720 } }, { style: 'Heading2', indent: { start: 720 } }],
    ['numbered', { widowControl: true, numbering: { reference: 'r', instance: 4, level: 2 }, spacing: { after: 80, line: 280 } },
      { widowControl: true, numbering: { reference: 'r', instance: 4, level: 2 }, spacing: { after: 80, line: 280 } }],
    ['a quote inside a list', { style: 'VantrelQuote', indent: { start: 1140, end: 120 } }, { style: 'VantrelQuote', indent: { start: 1140, end: 120 } }],
    ['a task item', { widowControl: true, spacing: { after: 80, line: 280 }, indent: { start: 1080, hanging: 360 } },
      { widowControl: true, spacing: { after: 80, line: 280 }, indent: { start: 1080, hanging: 360 } }],
    ['centred', { spacing: { before: 120, after: 160 }, centered: true }, { spacing: { before: 120, after: 160 }, alignment: AlignmentType.CENTER }],
    ['a rule', { borderBottom: { size: 6, color: 'DDD8CB', space: 1 }, spacing: { before: 200, after: 200 } },
      { border: { bottom: { style: BorderStyle.SINGLE, size: 6, color: 'DDD8CB', space: 1 } }, spacing: { before: 200, after: 200 } }],
    ['kept with the next', { keepNext: false, style: 'VantrelCaption' }, { keepNext: false, style: 'VantrelCaption' }],
  ])('writes an %s paragraph as the library does', (_, look, options) => {
    expect(paragraphXml(look, '')).toBe(prepared(new Paragraph(options)));
    expect(paragraphXml(look, runXml('x'))).toBe(prepared(new Paragraph({ ...options, children: [new TextRun('x')] })));
  });
});

describe('scaledImageSize', () => {
  it.each([
    [{ width: 1200, height: 800 }, 560, { width: 560, height: 373 }],
    [{ width: 300, height: 2000 }, 560, { width: 108, height: 720 }],
    [{ width: 100, height: 50 }, 560, { width: 100, height: 50 }],
    [{ width: 0, height: 0 }, 560, { width: 560, height: 374 }],
    [null, 560, { width: 360, height: 240 }],
  ])('%j in %i px is %j', (natural, maxWidth, expected) => {
    expect(scaledImageSize(natural, maxWidth)).toEqual(expected);
  });
});
