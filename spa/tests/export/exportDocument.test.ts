import { afterEach, describe, expect, it, vi } from 'vitest';
import { formulaHtml } from '../../src/editor/math/renderMath';
import { exportBodyHtml, exportHTML, exportHtmlPage, exportMarkdown } from '../../src/export/exportDocument';
import { highlightExportCodeBlocks } from '../../src/export/highlightExportCodeBlocks';
import { saveExportBlob } from '../../src/export/saveExportBlob';
import { installFakeDesktop } from '../frame/fakeDesktop';
import { surfaceEditor } from '../editor/surfaceHarness';

const PNG = Uint8Array.from([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13]);
const LOCAL_IMAGE = 'vantrel-local-image://0f8fad5b-d9cb-469f-a165-70867728950e';

// The image store is the outside world here: it answers one local image.
const readImage = vi.fn(async (source: string) =>
  source === LOCAL_IMAGE ? new Response(PNG, { status: 200 }) : new Response(null, { status: 404 }),
);

let desktop: ReturnType<typeof installFakeDesktop> | null = null;
afterEach(() => {
  desktop?.uninstall();
  desktop = null;
  document.body.innerHTML = '';
});

describe('the exported web page', () => {
  it('has no h1 when untitled, and escapes the title in h1 and title', async () => {
    const editor = surfaceEditor('Body text.');
    const untitled = await exportHtmlPage(editor, '   ', 'Untitled', { readImage });
    expect(untitled).not.toContain('<h1>');
    expect(untitled).toContain('<title>Untitled</title>');

    const page = await exportHtmlPage(editor, 'a < b & c', 'Untitled', { readImage });
    expect(page).toContain('<h1>a &lt; b &amp; c</h1>');
    // The page title is the cleaned file name, which has no "<".
    expect(page).toContain('<title>a  b &amp; c</title>');
    expect(page.startsWith('<!doctype html>\n<html lang="zh-CN">')).toBe(true);
    expect(page).toContain(':root { color-scheme: light dark; }');
  });

  it('inlines local images and keeps hosted ones, and carries no script or handler', async () => {
    const editor = surfaceEditor(
      `![local](${LOCAL_IMAGE})\n\n![hosted](https://images.example.com/a.png)\n\n` +
        '<script>alert(1)</script>\n\n<img src=x onerror="alert(2)">\n\n[click](javascript:alert(3))',
    );
    const body = await exportBodyHtml(editor, 'Images', { readImage });
    expect(body).toContain(`src="data:image/png;base64,${btoa(String.fromCharCode(...PNG))}"`);
    expect(body).toContain('src="https://images.example.com/a.png"');
    const parsed = document.createElement('template');
    parsed.innerHTML = body;
    const elements = Array.from(parsed.content.querySelectorAll('*'));
    expect(elements.filter((element) => element.localName === 'script')).toEqual([]);
    expect(elements.flatMap((element) => element.getAttributeNames()).filter((name) => name.startsWith('on'))).toEqual([]);
    expect(elements.filter((element) => /^javascript:/i.test(element.getAttribute('href') ?? ''))).toEqual([]);
    expect(parsed.content.textContent).toContain('<script>alert(1)</script>');
  });

  it('renders math and highlights code, and links the math style only when there is math', async () => {
    const plain = await exportHtmlPage(surfaceEditor('No formulas here.'), 'T', 'Untitled', { readImage });
    expect(plain).not.toContain('<link');

    const editor = surfaceEditor('Inline $a^2$ math.\n\n```js\nconst x = 1;\n```');
    const body = await exportBodyHtml(editor, '', { readImage });
    expect(body).toContain('class="katex"');
    expect(body).toContain('hljs-keyword');
  });

  it.each([
    ['plain text', 'Text.'],
    ['text holding the character the writer marks formulas with', 'Text \uE000 here.'],
  ])('writes each formula drawn where it stands, after %s', async (_, text) => {
    const editor = surfaceEditor(`Inline $a^2$ and $b$ here.\n\n$$\n\\sum k\n$$\n\n${text}\n\n$$\n\\frac{\n$$`);
    const parsed = document.createElement('template');
    parsed.innerHTML = await exportBodyHtml(editor, '', { readImage });
    const formulas = Array.from(parsed.content.querySelectorAll<HTMLElement>('[data-type$="-math"]'), (element) => {
      const kind = element.dataset.type === 'block-math' ? 'block' : 'inline';
      const latex = element.getAttribute('data-latex')!;
      const drawn = document.createElement('template');
      drawn.innerHTML = formulaHtml(latex, kind)!;
      return [kind, latex, element.innerHTML === drawn.innerHTML];
    });
    expect(formulas).toEqual([
      ['inline', 'a^2', true],
      ['inline', 'b', true],
      ['block', '\\sum k', true],
      ['block', '\\frac{', true],
    ]);
    expect(parsed.content.querySelector('p')?.textContent).toMatch(/^Inline .*a.*2.* and .*b.* here\.$/);
    expect(parsed.content.textContent).toContain(text);
  });
});

describe('highlightExportCodeBlocks', () => {
  it('leaves highlighted and empty blocks alone and detects unknown languages', () => {
    const root = document.createElement('div');
    root.innerHTML =
      '<pre><code class="language-js"><span class="hljs-keyword">let</span> x</code></pre>' +
      '<pre><code class="language-js"></code></pre>' +
      '<pre><code class="language-nosuch">function f() { return 1; }</code></pre>' +
      '<pre><code class="language-python">def f():\n    return 1</code></pre>';
    expect(highlightExportCodeBlocks(root)).toBe(2);
    const blocks = root.querySelectorAll('code');
    expect(blocks[0].innerHTML).toBe('<span class="hljs-keyword">let</span> x');
    expect(blocks[1].innerHTML).toBe('');
    expect(blocks[2].querySelector('[class^="hljs-"]')).not.toBeNull();
    expect(blocks[3].querySelector('.hljs-keyword')?.textContent).toBe('def');
    expect(blocks[3].textContent).toBe('def f():\n    return 1');
  });
});

describe('saveExportBlob on the desktop', () => {
  it('sends the bytes raw with the encoded name and the extension, and answers the shell', async () => {
    desktop = installFakeDesktop((cmd) => (cmd === 'desktop_save_export' ? false : null));
    const blob = new Blob(['# x\n']);
    await expect(saveExportBlob(blob, '文 a+b.md', 'md')).resolves.toBe(false);
    expect(desktop.calls).toEqual([
      {
        cmd: 'desktop_save_export',
        args: new TextEncoder().encode('# x\n'),
        options: { headers: { 'x-vantrel-export-filename': '%E6%96%87%20a%2Bb.md', 'x-vantrel-export-extension': 'md' } },
      },
    ]);
  });

  it('rejects with the shell failure code', async () => {
    desktop = installFakeDesktop(() => {
      throw 'export_output_too_large';
    });
    await expect(saveExportBlob(new Blob(['x']), 'a.md', 'md')).rejects.toThrow('export_output_too_large');
  });

  it('exports Markdown and HTML under the cleaned title', async () => {
    desktop = installFakeDesktop(() => true);
    const editor = surfaceEditor('# Heading\n\nText.');
    await expect(exportMarkdown(editor, 'My: notes', 'Untitled')).resolves.toBe(true);
    await expect(exportHTML(editor, '', 'Sans titre', { readImage })).resolves.toBe(true);
    const [markdown, html] = desktop.calls;
    expect(markdown.options?.headers?.['x-vantrel-export-filename']).toBe('My%20notes.md');
    expect(new TextDecoder().decode(markdown.args as Uint8Array)).toBe('# Heading\n\nText.');
    expect(html.options?.headers?.['x-vantrel-export-extension']).toBe('html');
    expect(html.options?.headers?.['x-vantrel-export-filename']).toBe('Sans%20titre.html');
  });
});
