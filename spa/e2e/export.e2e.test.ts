// The exported web page and Word file as other programs see them: the page
// opened in Chromium with the network cut off but for the image host, the
// Word file read by python-docx and pandoc.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { unzipSync, strFromU8 } from 'fflate';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startEditorBrowser, type EditorBrowser } from './editorBrowser';

const LOCAL_PNG = 'vantrel-local-image://11111111-2222-4333-8444-555555555555';
const LOCAL_WEBP = 'vantrel-local-image://66666666-7777-4888-8999-000000000000';
// A 1 x 1 GIF served by the stand-in image host.
const HOSTED_GIF = Buffer.from('R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==', 'base64');

const DOCUMENT = [
  '## Findings',
  '',
  'A paragraph with a [link](https://example.com/report) and $E=mc^2$ inline.',
  '',
  '$$',
  '\\int_0^1 x\\,dx',
  '$$',
  '',
  '```js',
  'const answer = 42;',
  '```',
  '',
  `![chart](${LOCAL_PNG})`,
  '',
  '![hosted](https://images.test/pixel.gif)',
  '',
  `![small](${LOCAL_WEBP})`,
  '',
  '![diagram](https://images.test/diagram.svg)',
  '',
  '3. three',
  '4. four',
  '',
  '- l1',
  '  - l2',
  '    - l3',
  '      - l4',
  '        - l5',
  '          - l6',
  '            - l7',
  '',
  '| Name | Value |',
  '| --- | --- |',
  '| a | 1 |',
].join('\n');

let env: EditorBrowser;
let harness: Page;
let folder: string;
beforeAll(async () => {
  env = await startEditorBrowser();
  harness = await env.browser.newPage();
  await harness.goto(`${env.baseUrl}/e2e/exportHarness.html`);
  await harness.waitForFunction(() => Boolean(window.exportHarness));
  await harness.evaluate((markdown) => window.exportHarness!.load(markdown), DOCUMENT);
  folder = mkdtempSync(join(tmpdir(), 'vantrel-export-e2e-'));
}, 120_000);
afterAll(async () => {
  await env?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/** Opens exported HTML with every request refused but the image host's; answers the addresses asked for. */
async function openOffline(html: string): Promise<{ page: Page; requested: string[] }> {
  const page = await env.browser.newPage();
  const requested: string[] = [];
  await page.route('**/*', async (route) => {
    const url = route.request().url();
    if (url.startsWith('data:')) return route.continue();
    requested.push(url);
    if (url === 'https://images.test/pixel.gif') return route.fulfill({ status: 200, contentType: 'image/gif', body: HOSTED_GIF });
    return route.abort();
  });
  await page.setContent(html, { waitUntil: 'load' });
  return { page, requested };
}

describe('the exported web page', () => {
  it('loads nothing but the hosted image, runs nothing, styles its math and shows the local image', async () => {
    const html = await harness.evaluate(() => window.exportHarness!.html('Report'));
    const { page, requested } = await openOffline(html);
    await page.evaluate(() => document.fonts.ready);
    expect(requested.filter((url) => !url.startsWith('https://images.test/'))).toEqual([]);
    expect(requested).toContain('https://images.test/pixel.gif');
    const check = await page.evaluate(() => ({
      scripts: document.querySelectorAll('script').length,
      handlers: Array.from(document.querySelectorAll('*')).flatMap((e) => e.getAttributeNames().filter((n) => n.startsWith('on'))),
      mathFont: getComputedStyle(document.querySelector('.katex')!).fontFamily,
      mathMlHidden: getComputedStyle(document.querySelector('.katex-mathml')!).position === 'absolute',
      mathFontLoaded: document.fonts.check('1em KaTeX_Main'),
      localImage: (document.querySelector('img[alt="chart"]') as HTMLImageElement).naturalWidth,
      codeColoured: document.querySelector('pre code .hljs-keyword') !== null,
    }));
    expect(check).toEqual({
      scripts: 0,
      handlers: [],
      mathFont: expect.stringContaining('KaTeX_Main'),
      mathMlHidden: true,
      mathFontLoaded: true,
      localImage: 1200,
      codeColoured: true,
    });
    await page.close();
  });

  it('has no h1 untitled, and escapes a title in h1 and title', async () => {
    const untitled = await harness.evaluate(() => window.exportHarness!.html(''));
    expect(untitled).not.toContain('<h1>');
    const titled = await harness.evaluate(() => window.exportHarness!.html('a < b & c'));
    expect(titled).toContain('<h1>a &lt; b &amp; c</h1>');
    expect(titled).toContain('<title>a  b &amp; c</title>');
    const { page } = await openOffline(titled);
    expect(await page.evaluate(() => [document.title, document.querySelector('h1')!.textContent])).toEqual(['a b & c', 'a < b & c']);
    await page.close();
  });
});

describe('the exported Word file', () => {
  let path: string;
  let parts: Record<string, Uint8Array>;
  beforeAll(async () => {
    const base64 = await harness.evaluate(() => window.exportHarness!.docx('Quarterly report'));
    path = join(folder, 'report.docx');
    writeFileSync(path, Buffer.from(base64, 'base64'));
    parts = unzipSync(new Uint8Array(Buffer.from(base64, 'base64')));
  });

  it('reads in python-docx with its properties, styles and A4 page', () => {
    const script = `
import docx, json, sys
d = docx.Document(sys.argv[1])
p = d.core_properties
s = d.sections[0]
print(json.dumps({
  'title': p.title, 'creator': p.author, 'description': p.comments,
  'styles': sorted(x.name for x in d.styles if x.name.startswith('Vantrel')),
  'page': [s.page_width.twips, s.page_height.twips],
  'margins': [s.top_margin.twips, s.right_margin.twips, s.bottom_margin.twips, s.left_margin.twips],
}))`;
    const read = JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, path]).toString());
    expect(read).toEqual({
      title: 'Quarterly report',
      creator: 'Vantrel',
      description: 'Exported from Vantrel',
      styles: ['Vantrel Caption', 'Vantrel Code', 'Vantrel Quote', 'Vantrel Table Text'],
      page: [11906, 16838],
      margins: [1440, 1440, 1440, 1440],
    });
  });

  it('reads in pandoc with its headings, lists, table and images', () => {
    const markdown = execFileSync('pandoc', ['-f', 'docx', '-t', 'markdown', path]).toString();
    expect(markdown).toContain('Findings');
    expect(markdown).toMatch(/^3\.\s+three$/m);
    expect(markdown).toMatch(/^\s+-\s+l7$/m);
    expect(markdown).toMatch(/Name\s+Value/);
    expect(markdown).toMatch(/!\[chart\]\(media\/\S+\.png /);
    expect(markdown).toMatch(/!\[small\]\(media\/\S+\.png /);
    expect(markdown).toContain('*\\[Export failed: diagram\\]*');
  });

  it('embeds WebP as PNG and fits a 1200 x 800 image into 560 x 373 px', () => {
    const media = Object.keys(parts).filter((name) => name.startsWith('word/media/'));
    expect(media.some((name) => name.endsWith('.webp'))).toBe(false);
    const pngs = media.filter((name) => parts[name][0] === 137 && parts[name][1] === 80);
    // The chart, the redrawn WebP; the hosted GIF is not on the stand-in's reader.
    expect(pngs.length).toBe(2);
    const document = strFromU8(parts['word/document.xml']);
    const emu = 9525;
    expect(document).toContain(`<wp:extent cx="${560 * emu}" cy="${373 * emu}"/>`);
    expect(document).toContain(`<wp:extent cx="${64 * emu}" cy="${32 * emu}"/>`);
  });
});

// Formulas on paper, in Chromium's print media: the print view lays KaTeX's
// boxes out in flow, since WebKit visits every positioned or clipping box of
// the document for each page it prints. Every glyph and drawing must still
// sit where KaTeX places it on screen.
const FLOWING_FORMULAS = [
  String.raw`\sum_{i=0}^{n} i^2`,
  String.raw`\int_0^1 f(x)\,dx`,
  String.raw`\frac{a}{b} + x_{n}^2`,
  String.raw`\hat{y} + \left(\frac{1}{2}\right) + \Bigg( a \Bigg)`,
  String.raw`\begin{pmatrix} a & b \\ c & d \end{pmatrix} + \begin{cases} a & x \\ b & y \end{cases}`,
];
// Drawn parts, and a number, keep the box they are placed in.
const DRAWN_FORMULAS = [
  String.raw`\sqrt[3]{x}`,
  String.raw`\left( \begin{matrix} a \\ b \\ c \\ d \\ e \end{matrix} \right)`,
  String.raw`\widehat{xyz} + \overrightarrow{AB} + \xrightarrow{f} + \underbrace{a+b}_{n}`,
  String.raw`\not= \mathrlap{x}`,
  String.raw`x^2 \tag{1}`,
];

describe('formulas in the print view', () => {
  it('keep each glyph and drawing where KaTeX places it, with no positioned or clipping box but for drawn parts', async () => {
    const page = await env.browser.newPage();
    try {
      await page.goto(`${env.baseUrl}/e2e/exportHarness.html`);
      await page.waitForFunction(() => Boolean(window.exportHarness));
      await page.emulateMedia({ media: 'print' });
      const formulas = [...FLOWING_FORMULAS, ...DRAWN_FORMULAS];
      const printed = await page.evaluate(async (latexes) => {
        const harness = window.exportHarness!;
        harness.load(latexes.map((latex) => `$$\n${latex}\n$$`).join('\n\n'));
        harness.print();
        await document.fonts.ready;
        const formulas = Array.from(document.querySelectorAll<HTMLElement>('#vantrel-print-root .vt-math'));
        const reference = document.createElement('div');
        reference.style.fontSize = getComputedStyle(formulas[0]).fontSize;
        document.body.append(reference);
        // Glyphs and drawings, each with its place and size within its formula.
        const parts = (katex: Element) => {
          const box = katex.getBoundingClientRect();
          return Array.from(katex.querySelectorAll('*'))
            .filter((element) => element.tagName === 'svg' || (element.children.length === 0 && element.textContent))
            .map((element) => {
              const rect = element.getBoundingClientRect();
              return { part: element.tagName === 'svg' ? 'svg' : element.textContent!, at: [rect.left - box.left, rect.top - box.top, rect.width, rect.height] };
            });
        };
        return latexes.map((latex, i) => {
          reference.innerHTML = harness.katex(latex);
          const expected = parts(reference.querySelector('.katex')!);
          const actual = parts(formulas[i].querySelector('.katex')!);
          const moved = actual
            .filter((part, n) => part.part !== expected[n]?.part || part.at.some((value, k) => Math.abs(value - expected[n].at[k]) > 0.25))
            .map((part) => part.part);
          const boxed = [formulas[i], ...Array.from(formulas[i].querySelectorAll('*'))]
            .filter((element) => {
              const style = getComputedStyle(element);
              return style.position !== 'static' || style.overflowX !== 'visible' || style.overflowY !== 'visible';
            })
            .map((element) => element.getAttribute('class') ?? element.tagName);
          return { latex, parts: actual.length === expected.length ? actual.length : -1, moved, boxed };
        });
      }, formulas);
      for (const formula of printed) {
        expect(formula.parts, formula.latex).toBeGreaterThan(0);
        expect(formula.moved, formula.latex).toEqual([]);
        if (FLOWING_FORMULAS.includes(formula.latex)) expect(formula.boxed, formula.latex).toEqual([]);
      }
    } finally {
      await page.close();
    }
  });
});
