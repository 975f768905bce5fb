// Runs in Chromium: the header's QuickOpenDialog alone, over a document list
// of 10,000 titles already in the query cache, with a stand-in bridge so the
// shell's Ctrl+P opens quick open. Each keystroke goes through the input's own
// event, as typing does.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory, createRootRoute, createRouter, RouterProvider } from '@tanstack/react-router';
import { createRoot } from 'react-dom/client';
import { I18nProvider } from '../../spa/src/frame/i18n/I18nProvider';
import { queryKeys } from '../../spa/src/frame/query/keys';
import type { DocumentSummary } from '../../spa/src/library/offline/types';
import { QuickOpenDialog } from '../../spa/src/workspace/search/QuickOpenDialog';
import { quickOpenIndex, quickOpenMatches } from '../../spa/src/workspace/search/quickOpenMatches';
import '../../spa/src/styles.css';

const PASSES = 3;
const WORDS = 'river notes spring valley writer morning harbour lantern orchard meadow ledger quiet winter garden'.split(' ');

export interface Figures {
  median: number;
  p95: number;
  max: number;
  count: number;
}

function figures(values: number[]): Figures {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (p: number) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
  return { median: at(0.5), p95: at(0.95), max: sorted[sorted.length - 1], count: sorted.length };
}

const nextPaint = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
const setInputValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;

export async function run(count: number, words: string[]) {
  window.__VANTREL_IPC__ = { invoke: async () => null, listen: async () => async () => undefined };
  const documents: DocumentSummary[] = Array.from({ length: count }, (_, i) => ({
    docId: `doc-${i}`,
    title: `${WORDS[i % WORDS.length]} ${WORDS[(i * 7) % WORDS.length]} notes ${i}`,
    folderId: null,
    sortOrder: i,
    revision: 1,
    createdAt: '2026-01-01T00:00:00.000Z',
    updatedAt: '2026-01-01T00:00:00.000Z',
  }));
  const client = new QueryClient({ defaultOptions: { queries: { staleTime: Infinity, refetchInterval: false } } });
  client.setQueryData(queryKeys.documents, documents);
  const router = createRouter({
    routeTree: createRootRoute({ component: QuickOpenDialog }),
    history: createMemoryHistory({ initialEntries: ['/'] }),
  });
  const host = document.body.appendChild(document.createElement('div'));
  createRoot(host).render(
    <I18nProvider>
      <QueryClientProvider client={client}>
        <RouterProvider router={router} />
      </QueryClientProvider>
    </I18nProvider>,
  );
  await router.load();
  // The key listener is installed once the header's effects have run.
  for (let frames = 0; document.querySelectorAll('[role=option]').length !== 50; frames += 1) {
    if (frames > 600) throw new Error('quick open did not show 50 rows');
    if (!document.querySelector('[role=dialog]')) {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'p', code: 'KeyP', ctrlKey: true, cancelable: true }));
    }
    await nextPaint();
  }
  const input = document.querySelector<HTMLInputElement>('[role=dialog] input')!;

  const typed = (words: string[]) =>
    words.flatMap((word) => [
      // Typed letter by letter, then erased letter by letter.
      ...Array.from({ length: word.length }, (_, n) => word.slice(0, n + 1)),
      ...Array.from({ length: word.length }, (_, n) => word.slice(0, word.length - n - 1)),
    ]);
  const index = quickOpenIndex(documents);
  const measure = async (steps: string[]) => {
    const filter: number[] = [];
    const work: number[] = [];
    const toPaint: number[] = [];
    for (const text of steps) {
      const filterStart = performance.now();
      const expected = quickOpenMatches(index, text).rows[0]?.title ?? '';
      filter.push(performance.now() - filterStart);
      const start = performance.now();
      setInputValue.call(input, text);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      // React commits a typed change in the microtask it queued during the event; reading layout then makes the browser do its part.
      await Promise.resolve();
      document.querySelector('[role=dialog]')!.getBoundingClientRect();
      work.push(performance.now() - start);
      const first = document.querySelector('[role=option] [data-search-title]')?.textContent ?? '';
      if (first !== expected) stale += 1;
      await nextPaint();
      toPaint.push(performance.now() - start);
      rowsSeen = Math.max(rowsSeen, document.querySelectorAll('[role=option]').length);
    }
    return { filter, work, toPaint };
  };
  let rowsSeen = 0;
  let stale = 0;
  // The first pass runs on code the engine has not optimised yet; it is reported apart.
  const steps = typed(words);
  const cold = await measure(steps);
  const passes = [];
  for (let pass = 0; pass < PASSES; pass += 1) passes.push(await measure(steps));
  const all = (pick: (pass: (typeof passes)[number]) => number[]) => passes.flatMap(pick);
  // On a shared machine a keystroke is sometimes descheduled; its best pass is what the code costs.
  const bestOfPasses = steps.map((_, step) => Math.min(...passes.map((pass) => pass.work[step])));
  return {
    cold: figures(cold.work),
    filter: figures(all((pass) => pass.filter)),
    work: figures(all((pass) => pass.work)),
    best: figures(bestOfPasses),
    toPaint: figures(all((pass) => pass.toPaint)),
    rowsSeen,
    stale,
    more: document.body.textContent?.includes('More documents match') ?? false,
  };
}
