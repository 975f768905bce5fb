import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { I18nProvider } from '../../../src/frame/i18n/I18nProvider';
import { LOCALE_STORAGE_KEY } from '../../../src/frame/i18n/locales';
import { DocumentImportNotice } from '../../../src/library/transfer/DocumentImportNotice';
import { DocumentImportProvider, useDocumentImport } from '../../../src/library/transfer/DocumentImportProvider';
import { ImportRecoveryActions } from '../../../src/library/transfer/ImportRecoveryActions';
import { pickedFile, useImportService } from './importService';

const service = useImportService();
let importFiles: File[] = [];

function Page() {
  const importer = useDocumentImport();
  return (
    <>
      <button type="button" disabled={importer.blocked} onClick={() => void importer.run(importFiles).catch(() => undefined)}>
        start
      </button>
      <ImportRecoveryActions
        pending={importer.pending}
        busy={importer.busy}
        waiting={importer.waiting}
        onResume={() => void importer.run().catch(() => undefined)}
        onDiscard={importer.discard}
      />
    </>
  );
}

function mount(owner: string) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <I18nProvider>
        <DocumentImportProvider owner={owner}>
          <DocumentImportNotice />
          <Page />
        </DocumentImportProvider>
      </I18nProvider>
    </QueryClientProvider>,
  );
}

beforeEach(() => window.localStorage.setItem(LOCALE_STORAGE_KEY, 'en'));
afterEach(() => {
  cleanup();
  service.service.store.library.limits.storageBytes = undefined;
});

const documentWrites = () => service.requests.filter((request) => request.method === 'POST' && request.path === '/api/documents').length;

describe('the import owner', () => {
  it('shows the account-change banner and writes nothing more once another account signs in', async () => {
    importFiles = ['a.md', 'b.md', 'c.md'].map((name) => pickedFile(name, name));
    service.intercept = (request) => {
      if (request.method === 'POST' && request.path === '/api/documents' && documentWrites() === 2) service.signIn('bob');
      return undefined;
    };
    mount(service.accounts.ada);
    fireEvent.click(screen.getByText('start'));
    expect((await screen.findByRole('alert', {}, { timeout: 10_000 })).textContent).toContain('The signed-in account changed, so the import stopped.');
    expect(documentWrites()).toBe(2);
    expect(screen.queryByText('Continue remaining import')).toBeNull();
    expect(service.library('bob').documents).toEqual([]);
    fireEvent.click(screen.getByText('Got it'));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('keeps an interrupted import for resuming, blocks new ones, and reports the total when it is done', async () => {
    service.signIn('ada');
    service.limitStorage('ada', 300);
    importFiles = ['a', 'b', 'c', 'd', 'e'].map((name) => pickedFile(`${name}.md`, 'x'.repeat(99)));
    mount(service.accounts.ada);
    fireEvent.click(screen.getByText('start'));
    expect(await screen.findByText(/^Confirmed 3\/5 documents imported\./, {}, { timeout: 10_000 })).toBeTruthy();
    expect((screen.getByText('start') as HTMLButtonElement).disabled).toBe(true);
    service.service.store.library.limits.storageBytes = undefined;
    await act(async () => fireEvent.click(screen.getByText('Continue remaining import')));
    expect((await screen.findByRole('status', {}, { timeout: 10_000 })).textContent).toContain('Imported 5 documents.');
    expect(documentWrites()).toBe(6);
    expect((screen.getByText('start') as HTMLButtonElement).disabled).toBe(false);
  });
});
