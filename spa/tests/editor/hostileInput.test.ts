import type { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setMarkdown } from '../../src/editor/markdown/bridge';
import { surfaceEditor, typeText } from './surfaceHarness';

// Addresses that must never reach a document, its copied HTML or a live element.
const DANGEROUS = /^(?:javascript|vbscript|file|data):/i;
const unsafe = (address: unknown) => typeof address === 'string' && DANGEROUS.test(address.replace(/[\u0000-\u0020]/g, ''));
// Utility classes of the page that a pasted element could use to cover the window.
const PASTED_CLASSES = ['fixed', 'inset-0', 'z-50', 'evil'];

let editor: Editor;
afterEach(() => {
  editor?.destroy();
  delete (window as { ran?: boolean }).ran;
});

function addresses(current: Editor): string[] {
  const found: string[] = [];
  current.state.doc.descendants((node) => {
    for (const key of ['src', 'linkHref']) if (node.attrs[key] != null) found.push(node.attrs[key]);
    for (const mark of node.marks) if (mark.type.name === 'link') found.push(mark.attrs.href);
  });
  return found;
}

function expectSafe(current: Editor) {
  const { dom } = current.view.serializeForClipboard(current.state.doc.slice(0, current.state.doc.content.size));
  const live = [...current.view.dom.querySelectorAll('[src], [href]')].map((el) => el.getAttribute('src') ?? el.getAttribute('href'));
  const copied = [...dom.querySelectorAll('[src], [href]')].map((el) => el.getAttribute('src') ?? el.getAttribute('href'));
  expect([...addresses(current), ...live, ...copied].filter(unsafe)).toEqual([]);
  const classes = [...current.view.dom.querySelectorAll('[class]'), ...dom.querySelectorAll('[class]')].flatMap((el) => [...el.classList]);
  expect(classes.filter((name) => PASTED_CLASSES.includes(name))).toEqual([]);
  for (const code of current.view.dom.querySelectorAll('code[class*="language-"]')) {
    expect([...code.classList].filter((name) => name.startsWith('language-'))).toHaveLength(1);
    expect(code.classList.length).toBeLessThanOrEqual(2);
  }
  expect((window as { ran?: boolean }).ran).toBeUndefined();
}

const PASTED_HTML: [string, string][] = [
  ['script sources', '<p>a</p><img src="javascript:window.ran=true"><img src=" vbscript:x"><img src="file:///etc/passwd">'],
  ['mixed-case and spaced data sources', '<img src="DATA:image/svg+xml,&lt;svg onload=window.ran=true&gt;"><img src=" data:text/html,<script>window.ran=true</script>">'],
  ['script links and link classes', '<p><a href="JaVaScRiPt:window.ran=true" class="fixed inset-0 z-50">x</a> <a href="file:///x">y</a> <a class="evil" href="https://ok.test">z</a></p>'],
  ['a linked image with a script link', '<a href="javascript:window.ran=true"><img src="https://ok.test/i.png"></a>'],
  ['handlers and scripts', '<p onclick="window.ran=true">p</p><script>window.ran=true</script><img src="x.png" onerror="window.ran=true">'],
  ['a spaced code language', '<pre><code class="language-js fixed inset-0 z-50">x</code></pre>'],
  ['a spaced language in the editor\'s own slice wrapper', '<pre data-pm-slice=\'0 0 ["codeBlock",{"language":"js fixed inset-0 z-50"}]\'>x</pre>'],
];

describe('hostile input', () => {
  it.each(PASTED_HTML)('pasted HTML: %s', async (_name, html) => {
    editor = surfaceEditor('start');
    editor.view.pasteHTML(html);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expectSafe(editor);
  });

  it('keeps what is allowed from pasted HTML', () => {
    editor = surfaceEditor('start');
    editor.view.pasteHTML('<p><a class="evil" href="https://ok.test">z</a></p><img src="https://ok.test/i.png"><pre><code class="language-ts extra">x</code></pre>');
    expect(addresses(editor)).toEqual(['https://ok.test', 'https://ok.test/i.png']);
    let language: unknown = null;
    editor.state.doc.descendants((node) => {
      if (node.type.name === 'codeBlock') language = node.attrs.language;
    });
    expect(language).toBe('ts');
  });

  it.each([
    '![x](javascript:window.ran=true)',
    '![x](DATA:image/svg+xml,<svg/>)',
    '![x](file:///etc/passwd)',
    'file:///etc/passwd ',
    'see vbscript:x ',
  ])('typed Markdown: %s', (typed) => {
    editor = surfaceEditor();
    typeText(editor, typed);
    expectSafe(editor);
  });

  it.each(['file:///etc/passwd', 'https://ok.test/a'])('a single address pasted over selected text: %s', (address) => {
    editor = surfaceEditor('select me');
    editor.commands.setTextSelection({ from: 1, to: 7 });
    editor.view.pasteText(address);
    expect(addresses(editor).filter(unsafe)).toEqual([]);
    if (!unsafe(address)) expect(addresses(editor)).toEqual([address]);
  });

  it('typed Markdown with an allowed source still makes an image', () => {
    editor = surfaceEditor();
    typeText(editor, '![x](https://ok.test/i.png)');
    expect(addresses(editor)).toEqual(['https://ok.test/i.png']);
  });

  it.each([
    '![x](javascript:window.ran=true)',
    '![x](DaTa:image/png;base64,iVBORw0KGgo=)',
    '![x]( file:///etc/passwd)',
    '[![x](https://ok.test/i.png)](vbscript:x)',
  ])('the image source field refuses %s', (draft) => {
    vi.useFakeTimers();
    editor = surfaceEditor('![ok](https://ok.test/i.png)');
    const block = editor.view.dom.querySelector<HTMLElement>('.vt-image-block')!;
    block.querySelector<HTMLButtonElement>('.vt-image-face')!.click();
    const field = block.querySelector<HTMLInputElement>('.vt-image-source-field')!;
    field.value = draft;
    field.dispatchEvent(new Event('input'));
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(addresses(editor)).toEqual(['https://ok.test/i.png']);
    expect(field.value).toBe('![ok](https://ok.test/i.png)');
    expectSafe(editor);
    vi.useRealTimers();
  });

  it.each([
    '![x](javascript:window.ran=true) [a](javascript:x) [b](vbscript:x) [c](file:///x) <img src="javascript:x">',
    '![x](data:image/png;base64,iVBORw0KGgo=) [![y](data:image/gif;base64,R0lGODlhAQABAAAAACw=)](https://ok.test)',
    '[a](<java\tscript:x>) [b](JAVASCRIPT:x)',
    '```js fixed inset-0 z-50\nx\n```',
  ])('loaded body: %s', (body) => {
    editor = surfaceEditor();
    setMarkdown(editor, body);
    expectSafe(editor);
  });
});
