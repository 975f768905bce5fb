import { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createEditorExtensions } from '../../src/editor/extensions';
import { setMarkdown } from '../../src/editor/markdown/bridge';
import { renderLatex } from '../../src/editor/math/renderMath';
import { exportPDF } from '../../src/export/exportPDF';
import {
  buildPrintView,
  flattenFormulaBoxes,
  groupTopLevelBlocks,
  mountPrintView,
  PRINT_GROUP_CLASS,
  PRINT_ROOT_ID,
  PRINT_STACK_CELL_CLASS,
  unmountPrintView,
  withoutDarkSelectors,
} from '../../src/export/printView';
import { installFakeDesktop } from '../frame/fakeDesktop';

const LOCAL_IMAGE = 'vantrel-local-image://00000000-0000-4000-8000-000000000001';
const PNG = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
const editors: Editor[] = [];

/** An editor holding `markdown`, whose element on screen shows only a stand-in, as a long document's may. */
function editorElement(markdown: string): HTMLElement {
  const editor = new Editor({ element: document.createElement('div'), extensions: createEditorExtensions('') });
  editors.push(editor);
  setMarkdown(editor, markdown);
  const shown = document.createElement('div');
  shown.className = 'ProseMirror';
  shown.setAttribute('contenteditable', 'true');
  shown.setAttribute('tabindex', '0');
  shown.innerHTML = '<p>only what is near the view</p>';
  Object.assign(shown, { editor });
  return shown;
}

function paneFixture(markdown = 'Body text.'): HTMLElement {
  document.body.innerHTML = `
    <div data-vantrel-editor-instance="">
      <style data-vantrel-document-theme="">.dark .x { color: white } .dark:hover { } .darker { } .dark.y { }</style>
      <section data-vantrel-print-source="" class="dark:bg-black page">
        <h1 class="vt-doc-title" data-title="My title"><input value="My title"></h1>
        <p><span class="vt-page-search-match vt-agent-anchor keep" data-page-search-index="1" data-agent-suggestion-id="s">hit</span></p>
        <figure><button type="button"><img src="data:image/png;base64,AAAA" alt="cover"></button></figure>
        <ul><li><input type="checkbox" checked><input type="text"></li></ul>
        <div role="alert">Save failed</div>
        <div class="vt-editor-host"></div>
      </section>
    </div>`;
  document.querySelector('.vt-editor-host')!.append(editorElement(markdown));
  return document.querySelector<HTMLElement>('[data-vantrel-print-source]')!;
}

afterEach(() => {
  unmountPrintView();
  document.body.innerHTML = '';
  document.head.innerHTML = '';
  editors.splice(0).forEach((editor) => editor.destroy());
});

describe('the print view', () => {
  it("is a cleaned copy of the pane's frame with the theme minus its dark rules", () => {
    const source = paneFixture();
    const root = mountPrintView(source);
    expect(root.id).toBe(PRINT_ROOT_ID);
    expect(document.documentElement.classList.contains('vantrel-printing')).toBe(true);
    expect(document.body.classList.contains('vantrel-printing')).toBe(true);

    const [style, copy] = Array.from(root.children) as HTMLElement[];
    expect(style.textContent).toBe(
      '.vantrel-print-dark-disabled .x { color: white } .vantrel-print-dark-disabled:hover { } .darker { } .vantrel-print-dark-disabled.y { }',
    );
    expect(copy.hasAttribute('data-vantrel-print-source')).toBe(false);
    expect(copy.className).toBe('page vantrel-print-document');
    expect(copy.querySelector('.vt-doc-title')!.innerHTML).toBe('<div class="vantrel-print-title-text">My title</div>');
    const hit = copy.querySelector('span')!;
    expect(hit.className).toBe('keep');
    expect(hit.hasAttribute('data-page-search-index') || hit.hasAttribute('data-agent-suggestion-id')).toBe(false);
    expect(copy.querySelector('figure > .vantrel-print-image > img[alt="cover"]')).not.toBeNull();
    expect(copy.querySelectorAll('input').length).toBe(1);
    expect(copy.querySelector('[role="alert"]')).toBeNull();
    expect(copy.querySelector('[contenteditable], [tabindex]')).toBeNull();
    // The pane itself is untouched.
    expect(source.querySelector('[role="alert"]')).not.toBeNull();
  });

  it('prints each editor from its document, whatever the editor shows, with formulas drawn and images laid out', () => {
    const paragraphs = Array.from({ length: 100 }, (_, n) => `Paragraph ${n}.`).join('\n\n');
    const source = paneFixture(`# Heading\n\nInline $a^2$ here.\n\n$$\n\\sum k\n$$\n\n![chart](${LOCAL_IMAGE})\n\n${paragraphs}`);
    const shown = source.querySelector('.ProseMirror')!.innerHTML;
    const body = buildPrintView(source, document.implementation.createHTMLDocument('')).querySelector('.ProseMirror')!;

    expect(body.textContent).not.toContain('only what is near the view');
    expect(body.querySelector('h1')?.textContent).toBe('Heading');
    expect(body.querySelector('.vt-math.vt-math-inline .katex')).not.toBeNull();
    expect(body.querySelector('.vt-math.vt-math-block .katex-display')).not.toBeNull();
    expect(body.querySelector('.vt-math-pending')).toBeNull();
    const figure = body.querySelector('figure.vt-image-block')!;
    expect(figure.querySelector(':scope > .vantrel-print-image > img.vt-image')?.getAttribute('src')).toBe(LOCAL_IMAGE);
    expect(figure.querySelector('figcaption')?.textContent).toBe('chart');
    expect(Array.from(body.children).every((child) => child.className === PRINT_GROUP_CLASS)).toBe(true);
    expect(Array.from(body.querySelectorAll('p'), (p) => p.textContent).slice(-100)).toEqual(Array.from({ length: 100 }, (_, n) => `Paragraph ${n}.`));
    expect(source.querySelector('.ProseMirror')!.innerHTML).toBe(shown);
  });

  it('finds the theme kept beside the printable area', () => {
    document.body.innerHTML = `
      <div class="vt-editor-scroll">
        <style data-vantrel-document-theme="">.dark p { }</style>
        <div data-vantrel-print-source=""><div class="ProseMirror" data-vantrel-editor-instance="d1"><p>x</p></div></div>
      </div>`;
    const root = mountPrintView(document.querySelector<HTMLElement>('[data-vantrel-print-source]')!);
    expect(root.querySelector('style')?.textContent).toBe('.vantrel-print-dark-disabled p { }');
  });

  it('replaces a leftover view and unmounts completely', () => {
    const source = paneFixture();
    mountPrintView(source);
    mountPrintView(source);
    expect(document.querySelectorAll(`#${PRINT_ROOT_ID}`).length).toBe(1);
    unmountPrintView();
    expect(document.getElementById(PRINT_ROOT_ID)).toBeNull();
    expect(document.documentElement.classList.contains('vantrel-printing')).toBe(false);
    expect(document.body.classList.contains('vantrel-printing')).toBe(false);
  });

  it("groups a long document's top-level blocks in order, never ending a group on a heading", () => {
    // Blocks 0..9; headings at 2 and 3 (a run of two) and at 7.
    const container = document.createElement('div');
    container.innerHTML = Array.from({ length: 10 }, (_, n) => ([2, 3, 7].includes(n) ? `<h2>${n}</h2>` : `<p>${n}</p>`)).join('');
    groupTopLevelBlocks(container, 3);
    const groups = Array.from(container.children);
    expect(groups.every((group) => group.className === PRINT_GROUP_CLASS)).toBe(true);
    expect(groups.map((group) => Array.from(group.children, (block) => block.textContent).join(''))).toEqual(['01234', '5678', '9']);

    const short = document.createElement('div');
    short.innerHTML = '<p>a</p><p>b</p>';
    groupTopLevelBlocks(short, 3);
    expect(short.innerHTML).toBe('<p>a</p><p>b</p>');
  });

  it('rewrites only .dark followed by a selector boundary', () => {
    expect(withoutDarkSelectors('.dark .a, .dark#b, .dark[c], .darkest, .dark')).toBe(
      '.vantrel-print-dark-disabled .a, .vantrel-print-dark-disabled#b, .vantrel-print-dark-disabled[c], .darkest, .dark',
    );
  });
});

describe('exportPDF on the desktop', () => {
  let desktop: ReturnType<typeof installFakeDesktop> | null = null;
  afterEach(() => {
    desktop?.uninstall();
    desktop = null;
  });

  const options = {
    readImage: async (source: string) => new Response(source === LOCAL_IMAGE ? PNG : null, { status: source === LOCAL_IMAGE ? 200 : 404 }),
  };

  /** The shell: answers the dialog, and copies what the page shows when it is asked to print. */
  function fakeShell(savePath: string | null, pdf: () => unknown) {
    const shell = { printed: null as HTMLElement | null, printing: false };
    desktop = installFakeDesktop((cmd) => {
      if (cmd === 'plugin:dialog|save') return savePath;
      if (cmd === 'desktop_export_pdf') {
        shell.printed = document.getElementById(PRINT_ROOT_ID)?.cloneNode(true) as HTMLElement | null;
        shell.printing = document.body.classList.contains('vantrel-printing');
      }
      return pdf();
    });
    return shell;
  }

  it('a cancelled dialog never builds the view and answers false', async () => {
    const source = paneFixture();
    const mount = vi.spyOn(document.body, 'append');
    const build = vi.spyOn(document.implementation, 'createHTMLDocument');
    fakeShell(null, () => null);
    await expect(exportPDF(source, 'Notes', 'Untitled', options)).resolves.toBe(false);
    expect(mount).not.toHaveBeenCalled();
    expect(build).not.toHaveBeenCalled();
    expect(desktop!.calls.map((call) => call.cmd)).toEqual(['plugin:dialog|save']);
    expect(desktop!.calls[0].args).toEqual({ defaultPath: 'Notes.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] });
  });

  it('prints the page showing the print view, local images inlined, at the chosen path with .pdf added, then takes the view away', async () => {
    const source = paneFixture(`Body text.\n\n![chart](${LOCAL_IMAGE})`);
    const shell = fakeShell('/tmp/out', () => null);
    await expect(exportPDF(source, 'Notes', 'Untitled', options)).resolves.toBe(true);
    expect(desktop!.calls.map((call) => call.cmd)).toEqual(['plugin:dialog|save', 'desktop_export_pdf']);
    expect(desktop!.calls[1].args).toEqual({ path: '/tmp/out.pdf' });
    expect(shell.printing).toBe(true);
    const root = shell.printed!;
    expect(root.querySelector('.vantrel-print-title-text')?.textContent).toBe('My title');
    expect(root.querySelector('.ProseMirror')?.textContent).toContain('Body text.');
    expect(root.querySelector('img.vt-image')?.getAttribute('src')).toBe('data:image/png;base64,iVBORw0KGgo=');
    expect(document.getElementById(PRINT_ROOT_ID)).toBeNull();
    expect(document.body.classList.contains('vantrel-printing')).toBe(false);
  });

  it('a failed print rejects with its code, and the print view goes away', async () => {
    const source = paneFixture();
    const shell = fakeShell('/tmp/OUT.PDF', () => {
      throw 'pdf_export_timed_out';
    });
    await expect(exportPDF(source, 'Notes', 'Untitled', options)).rejects.toThrow('pdf_export_timed_out');
    expect(desktop!.calls[1].args).toEqual({ path: '/tmp/OUT.PDF' });
    expect(shell.printing).toBe(true);
    expect(document.getElementById(PRINT_ROOT_ID)).toBeNull();
    expect(document.body.classList.contains('vantrel-printing')).toBe(false);
  });
});

describe('formulas on paper', () => {
  const negated = (length: string) => (length.startsWith('-') ? length.slice(1) : `-${length}`);

  it.each([
    ['limits, scripts and a fraction', String.raw`\sum_{i=0}^{n} x_i^2 = \frac{n}{2}`],
    ['a shifted large operator', String.raw`\int_0^1 f(x)\,dx`],
    ['an accent and sized delimiters', String.raw`\hat{y} + \left(\frac{1}{2}\right) + \Bigg( a \Bigg)`],
    ['a root and a matrix', String.raw`\sqrt[3]{x} \begin{pmatrix} a & b \\ c & d \end{pmatrix}`],
  ])('moves every shifted box of %s by margins and alignment instead of positioning', (_, latex) => {
    const root = document.createElement('div');
    root.innerHTML = renderLatex(latex, 'block', true, 'html');
    const boxes = Array.from(root.querySelectorAll<HTMLElement>('.vlist > span')).filter((box) => box.style.top);
    const shifts = boxes.map((box) => box.style.top);
    const stacks = Array.from(root.querySelectorAll<HTMLElement>('.vlist'));
    const heights = stacks.map((stack) => stack.style.height);
    const symbols = Array.from(root.querySelectorAll<HTMLElement>('.op-symbol, .delimcenter'));
    const raised = symbols.map((symbol) => (symbol.style.top && parseFloat(symbol.style.top) !== 0 ? negated(symbol.style.top) : ''));
    const accents = Array.from(root.querySelectorAll<HTMLElement>('.accent-body')).filter((accent) => accent.style.left);
    const moves = accents.map((accent) => accent.style.left);
    expect(boxes.length).toBeGreaterThan(0);

    flattenFormulaBoxes(root);

    const shifted = Array.from(root.querySelectorAll<HTMLElement>('*')).filter((e) => e.style.top || e.style.left || e.style.position);
    expect(shifted).toEqual([]);
    expect(boxes.map((box) => [box.style.marginTop, box.style.marginBottom])).toEqual(shifts.map((top) => [top, negated(top)]));
    expect(stacks.map((stack) => [stack.parentElement!.className, stack.parentElement!.style.height, stack.style.height])).toEqual(
      heights.map((height) => [PRINT_STACK_CELL_CLASS, height, '']),
    );
    expect(symbols.map((symbol) => symbol.style.verticalAlign)).toEqual(raised);
    expect(accents.map((accent) => [accent.style.marginLeft, accent.style.marginRight])).toEqual(moves.map((left) => [left, negated(left)]));
    expect(root.textContent).toBe(document.createRange().createContextualFragment(renderLatex(latex, 'block', true, 'html')).textContent);
  });

  it('prints formulas without their MathML copy, their boxes laid out in flow', () => {
    const source = paneFixture('Inline $a^2$ here.\n\n$$\n\\sum_{k=1}^{n} k\n$$');
    const body = buildPrintView(source, document.implementation.createHTMLDocument('')).querySelector('.ProseMirror')!;
    expect(body.querySelectorAll('.katex')).toHaveLength(2);
    expect(body.querySelector('.katex-mathml')).toBeNull();
    expect(body.querySelector(`.${PRINT_STACK_CELL_CLASS} > .vlist`)).not.toBeNull();
    expect(Array.from(body.querySelectorAll<HTMLElement>('.vlist > span')).filter((box) => box.style.top)).toEqual([]);
  });
});
