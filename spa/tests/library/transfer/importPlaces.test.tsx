import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, RouterProvider } from '@tanstack/react-router';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { I18nProvider } from '../../../src/frame/i18n/I18nProvider';
import { LOCALE_STORAGE_KEY } from '../../../src/frame/i18n/locales';
import { createAppRouter } from '../../../src/frame/routes/router';
import { pickedFile, useImportService } from './importService';

const service = useImportService();
/** Imports go through the stand-in over loopback: on a loaded machine that takes more than the default second. */
const SERVICE_WAIT = { timeout: 10_000 };

beforeEach(() => window.localStorage.setItem(LOCALE_STORAGE_KEY, 'en'));
afterEach(() => {
  cleanup();
  service.service.store.library.limits.storageBytes = undefined;
});

async function openApp(path: string) {
  const router = createAppRouter();
  router.update({ ...router.options, history: createMemoryHistory({ initialEntries: [path] }) });
  render(
    <I18nProvider>
      <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
        <RouterProvider router={router} />
      </QueryClientProvider>
    </I18nProvider>,
  );
  await act(async () => router.load());
}

/** Picks files in the hidden picker that the named button opens. */
function pick(buttonName: string, files: File[]) {
  const button = screen.getAllByRole('button', { name: buttonName })[0];
  const input = button.previousElementSibling as HTMLInputElement;
  Object.defineProperty(input, 'files', { configurable: true, value: files });
  fireEvent.change(input);
  return input;
}

const documentWrites = () => service.requests.filter((request) => request.method === 'POST' && request.path === '/api/documents').length;

describe('My documents', () => {
  it('imports picked files, reports the count in the layout banner, and lets the same selection be picked again', async () => {
    await openApp('/documents');
    await screen.findByRole('heading', { name: 'My documents' });
    const files = [pickedFile('one.md', '# One'), pickedFile('two.md', '# Two')];
    const input = pick('Import files', files);
    expect(input.accept).toBe('.md,.zip,image/png,image/jpeg,image/gif,image/webp');
    expect(input.value).toBe('');
    expect((await screen.findByText('Imported 2 documents.', {}, SERVICE_WAIT)).closest('[role="status"]')).toBeTruthy();
    pick('Import files', files);
    await waitFor(() => expect(service.library('ada').documents.filter((document) => ['one', 'two'].includes(document.title))).toHaveLength(4), SERVICE_WAIT);
    expect(documentWrites()).toBe(4);
  });

  it('offers only resume and finish while an interrupted import is pending', async () => {
    service.limitStorage('ada', 100);
    await openApp('/documents');
    await screen.findByRole('heading', { name: 'My documents' });
    pick('Import files', ['a', 'b'].map((name) => pickedFile(`${name}.md`, 'x'.repeat(99))));
    expect(await screen.findByText(/^Confirmed 1\/2 documents imported\./, {}, SERVICE_WAIT)).toBeTruthy();
    for (const name of ['Import files', 'Import folder']) {
      for (const button of screen.getAllByRole('button', { name })) expect((button as HTMLButtonElement).disabled).toBe(true);
    }
    expect(screen.getByRole('button', { name: 'Continue remaining import' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'End this import' }));
    await waitFor(() => expect((screen.getAllByRole('button', { name: 'Import files' })[0] as HTMLButtonElement).disabled).toBe(false), SERVICE_WAIT);
    expect(screen.queryByText(/^Confirmed/)).toBeNull();
  });
});

describe('the editor page', () => {
  it('imports the Markdown files dropped on its main column into the root, and leaves image drags to the editor', async () => {
    await openApp('/editor');
    const column = (await screen.findByRole('tablist', { name: 'Open documents' })).parentElement!;
    const image = new File([new Uint8Array(4)], 'p.png', { type: 'image/png' });
    const imageDrag = { types: ['Files'], items: [{ kind: 'file', type: 'image/png' }], files: [image] };
    expect(fireEvent.dragOver(column, { dataTransfer: imageDrag })).toBe(true);

    const markdown = pickedFile('dropped.md', '# Dropped');
    const notes = pickedFile('notes.txt', 'not markdown');
    const drag = { types: ['Files'], items: [{ kind: 'file', type: 'text/markdown' }, { kind: 'file', type: 'text/plain' }], files: [markdown, notes], dropEffect: 'none' };
    fireEvent.dragEnter(column, { dataTransfer: drag });
    expect(screen.getByText('Release to import Markdown files')).toBeTruthy();
    expect(fireEvent.dragOver(column, { dataTransfer: drag })).toBe(false);
    const before = documentWrites();
    fireEvent.drop(column, { dataTransfer: drag });
    expect(await screen.findByText('Imported 1 documents.', {}, SERVICE_WAIT)).toBeTruthy();
    expect(documentWrites()).toBe(before + 1);
    expect(service.library('ada').documents.find((document) => document.title === 'dropped')).toMatchObject({ folderId: null, content: '# Dropped' });
    expect(service.library('ada').documents.some((document) => document.title === 'notes')).toBe(false);
  });
});
