import { afterEach, describe, expect, it, vi } from 'vitest';
import { exportPDF } from '../../src/export/exportPDF';
import { groupTopLevelBlocks, mountPrintView, PRINT_GROUP_CLASS, PRINT_ROOT_ID, unmountPrintView, withoutDarkSelectors } from '../../src/export/printView';
import { installFakeDesktop } from '../frame/fakeDesktop';

function paneFixture(): HTMLElement {
  document.body.innerHTML = `
    <div data-vantrel-editor-instance="">
      <style data-vantrel-document-theme="">.dark .x { color: white } .dark:hover { } .darker { } .dark.y { }</style>
      <section data-vantrel-print-source="" class="dark:bg-black page">
        <h1 class="vt-doc-title" data-title="My title"><input value="My title"></h1>
        <div class="ProseMirror" contenteditable="true" tabindex="0">
          <p><span class="vt-page-search-match vt-agent-anchor keep" data-page-search-index="1" data-agent-suggestion-id="s">hit</span></p>
          <figure><button type="button"><img src="data:image/png;base64,AAAA" alt="a"></button></figure>
          <ul><li><input type="checkbox" checked><input type="text"></li></ul>
          <div role="alert">Save failed</div>
        </div>
      </section>
    </div>`;
  return document.querySelector<HTMLElement>('[data-vantrel-print-source]')!;
}

afterEach(() => {
  unmountPrintView();
  document.body.innerHTML = '';
});

describe('the print view', () => {
  it('is a cleaned copy of the print source with the theme minus its dark rules', () => {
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
    expect(copy.querySelector('figure > .vantrel-print-image > img')).not.toBeNull();
    expect(copy.querySelectorAll('input').length).toBe(1);
    expect(copy.querySelector('[role="alert"]')).toBeNull();
    expect(copy.querySelector('[contenteditable], [tabindex]')).toBeNull();
    // The pane itself is untouched.
    expect(source.querySelector('[role="alert"]')).not.toBeNull();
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

  it('prints a long document grouped, the pane untouched', () => {
    const source = paneFixture();
    const body = source.querySelector('.ProseMirror')!;
    body.innerHTML = Array.from({ length: 100 }, (_, n) => `<p>${n}</p>`).join('');
    const copy = mountPrintView(source).querySelector('.ProseMirror')!;
    expect(Array.from(copy.children).every((child) => child.className === PRINT_GROUP_CLASS)).toBe(true);
    expect(Array.from(copy.querySelectorAll('p'), (p) => p.textContent)).toEqual(Array.from({ length: 100 }, (_, n) => String(n)));
    expect(body.children.length).toBe(100);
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

  function fakeShell(savePath: string | null, pdf: () => unknown) {
    const mountedDuringPrint: boolean[] = [];
    desktop = installFakeDesktop((cmd) => {
      if (cmd === 'plugin:dialog|save') return savePath;
      mountedDuringPrint.push(document.getElementById(PRINT_ROOT_ID) !== null);
      return pdf();
    });
    return mountedDuringPrint;
  }

  it('a cancelled dialog never mounts the view and answers false', async () => {
    const source = paneFixture();
    const mount = vi.spyOn(document.body, 'append');
    fakeShell(null, () => null);
    await expect(exportPDF(source, 'Notes', 'Untitled')).resolves.toBe(false);
    expect(mount).not.toHaveBeenCalled();
    expect(desktop!.calls.map((call) => call.cmd)).toEqual(['plugin:dialog|save']);
    expect(desktop!.calls[0].args).toEqual({ defaultPath: 'Notes.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] });
  });

  it('prints the chosen path, with .pdf added when missing, then removes the view', async () => {
    const source = paneFixture();
    const mounted = fakeShell('/tmp/out', () => null);
    await expect(exportPDF(source, 'Notes', 'Untitled')).resolves.toBe(true);
    expect(desktop!.calls[1]).toEqual({ cmd: 'desktop_export_pdf', args: { path: '/tmp/out.pdf' } });
    expect(mounted).toEqual([true]);
    expect(document.getElementById(PRINT_ROOT_ID)).toBeNull();
  });

  it('a failed print rejects with its code and removes the view', async () => {
    const source = paneFixture();
    fakeShell('/tmp/OUT.PDF', () => {
      throw 'pdf_export_timed_out';
    });
    await expect(exportPDF(source, 'Notes', 'Untitled')).rejects.toThrow('pdf_export_timed_out');
    expect(desktop!.calls[1].args).toEqual({ path: '/tmp/OUT.PDF' });
    expect(document.getElementById(PRINT_ROOT_ID)).toBeNull();
    expect(document.body.classList.contains('vantrel-printing')).toBe(false);
  });
});
