import type { Editor } from '@tiptap/core';
import { cleanup } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import { createExportRunner } from '../../src/export/exportRunner';
import { onScreenExportTarget } from '../../src/export/onScreenTarget';
import { PRINT_ROOT_ID } from '../../src/export/printView';
import { lookupText } from '../../src/frame/i18n/errorText';
import en from '../../src/frame/i18n/locales/en';
import { resetConflictDraftState, setConflictDraftOwner } from '../../src/workspace/conflictDrafts';
import { DocumentSaver } from '../../src/workspace/documentSaver';
import { installFakeDesktop } from '../frame/fakeDesktop';
import { FakeService, refusableStorage } from '../workspace/fakeService';
import { renderEditorPane } from '../workspace/renderEditorPane';

// The exports against the real editor pane: its print markers lead the runner
// to its editor, its title and its printable area.

const ACCOUNT = 'ada@1';
const DOC = 'doc-1';

let service: FakeService;
beforeEach(() => {
  vi.stubGlobal('localStorage', refusableStorage().storage);
  resetConflictDraftState();
  setConflictDraftOwner(ACCOUNT);
  service = new FakeService();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function mountPane(content: string, theme: string): Promise<Editor> {
  service.put(DOC, { title: 'Pane: notes', content, theme });
  return renderEditorPane(DOC, new DocumentSaver({ account: ACCOUNT }));
}

const services = {
  texts: en.export,
  errorText: (code: string) => lookupText(en.errors, code),
  readImage: async () => new Response(null, { status: 404 }),
  trackFirstExport: () => undefined,
};

describe('exporting the document in the editor pane', () => {
  it('saves the pane’s Markdown under its title and prints its themed printable area', async () => {
    const editor = await mountPane('# Heading\n\nBody text.', 'medium');
    const target = onScreenExportTarget();
    expect(target.editor).toBe(editor);
    expect(target.title).toBe('Pane: notes');

    let printed: { title: string | null; theme: boolean; text: string } | null = null;
    const desktop = installFakeDesktop((cmd) => {
      if (cmd === 'plugin:dialog|save') return '/tmp/pane.pdf';
      if (cmd === 'desktop_export_pdf') {
        const root = document.getElementById(PRINT_ROOT_ID)!;
        printed = {
          title: root.querySelector('.vantrel-print-title-text')?.textContent ?? null,
          theme: root.querySelector('style[data-vantrel-document-theme]') !== null,
          text: root.textContent ?? '',
        };
      }
      return true;
    });
    try {
      const run = createExportRunner();
      await expect(run('md', target, services)).resolves.toEqual({ status: 'saved' });
      const saved = desktop.calls.find((call) => call.cmd === 'desktop_save_export')!;
      expect(new TextDecoder().decode(saved.args as Uint8Array)).toBe(getMarkdown(editor));
      expect(saved.options?.headers?.['x-vantrel-export-filename']).toBe('Pane%20notes.md');

      await expect(run('pdf', target, services)).resolves.toEqual({ status: 'saved' });
      expect(printed).toEqual({ title: 'Pane: notes', theme: true, text: expect.stringContaining('Body text.') });
      expect(document.getElementById(PRINT_ROOT_ID)).toBeNull();
    } finally {
      desktop.uninstall();
    }
  });
});
