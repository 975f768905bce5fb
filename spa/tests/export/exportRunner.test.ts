import { afterEach, describe, expect, it, vi } from 'vitest';
import { createExportRunner, type ExportRunnerServices } from '../../src/export/exportRunner';
import { onScreenExportTarget } from '../../src/export/onScreenTarget';
import { lookupText } from '../../src/frame/i18n/errorText';
import en from '../../src/frame/i18n/locales/en';
import { installFakeDesktop } from '../frame/fakeDesktop';
import { surfaceEditor } from '../editor/surfaceHarness';

let desktop: ReturnType<typeof installFakeDesktop> | null = null;
afterEach(() => {
  desktop?.uninstall();
  desktop = null;
  document.body.innerHTML = '';
});

function services(): ExportRunnerServices & { trackFirstExport: ReturnType<typeof vi.fn> } {
  return {
    texts: en.export,
    errorText: (code) => lookupText(en.errors, code),
    readImage: async () => new Response(null, { status: 404 }),
    trackFirstExport: vi.fn(),
  };
}

/** A pane as the editor pane marks it, with the editor inside. */
function mountPane(markdown: string, title: string) {
  const source = document.createElement('section');
  source.setAttribute('data-vantrel-print-source', '');
  source.innerHTML = `<h1 class="vt-doc-title" data-title="${title}"></h1>`;
  document.body.append(source);
  const editor = surfaceEditor(markdown);
  source.append(editor.view.dom.parentElement!);
  return { source, editor };
}

describe('the export runner', () => {
  it('finds the document on screen through the pane markers', () => {
    const { source, editor } = mountPane('Text', 'Title');
    expect(onScreenExportTarget()).toEqual({ editor, title: 'Title', printSource: source });
  });

  it('runs one export at a time and notes the first export only after a save', async () => {
    let answer: (saved: boolean) => void = () => undefined;
    desktop = installFakeDesktop(() => new Promise((resolve) => (answer = resolve)));
    mountPane('# Heading', 'Notes');
    const run = createExportRunner();
    const s = services();

    const first = run('md', onScreenExportTarget(), s);
    await vi.waitFor(() => expect(desktop!.calls.length).toBe(1));
    await expect(run('html', onScreenExportTarget(), s)).resolves.toEqual({ status: 'busy' });
    answer(false);
    await expect(first).resolves.toEqual({ status: 'cancelled' });
    expect(s.trackFirstExport).not.toHaveBeenCalled();

    const second = run('md', onScreenExportTarget(), s);
    await vi.waitFor(() => expect(desktop!.calls.length).toBe(2));
    answer(true);
    await expect(second).resolves.toEqual({ status: 'saved' });
    expect(s.trackFirstExport).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['pdf_export_timed_out', 'PDF export timed out. Reduce the document size or images and try again'],
    ['pdf_path_not_chosen', 'Export failed'],
    ['export_temp_path_busy', 'Export failed'],
  ])('a failure %s shows %j', async (code, text) => {
    desktop = installFakeDesktop((cmd) => {
      if (cmd === 'plugin:dialog|save') return '/tmp/x.pdf';
      throw code;
    });
    mountPane('Text', 'T');
    const kind = code.startsWith('pdf') ? 'pdf' : 'md';
    await expect(createExportRunner()(kind, onScreenExportTarget(), services())).resolves.toEqual({ status: 'failed', message: text });
  });

  it('with no document on screen the export fails plainly', async () => {
    await expect(createExportRunner()('docx', onScreenExportTarget(), services())).resolves.toEqual({
      status: 'failed',
      message: 'Export failed',
    });
  });
});
