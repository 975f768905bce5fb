import { strFromU8, unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { buildDocx, scaledImageSize } from '../../src/export/buildDocx';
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
