// My documents with 10,000 documents, in Chromium (standing in for the
// application's web view) against the stand-in service: the time from the
// click that opens the page to the list painted with every row, and the frames
// while the list is scrolled from top to bottom, 400 px a frame (the list
// renders only the rows near the view). Each frame's work is read from a trace
// of the renderer's main thread: its thread time is what the page costs (bar:
// no task over 16 ms); the gaps between animation frames are printed beside it,
// and on a shared machine they also count the time spent waiting for a core.
// Run: cd spa && npx vite-node ../bench/library/documents.ts   (after a page build;
// TRACE_FILE=path keeps the trace, TRACE_INVALIDATIONS=1 adds why styles were recalculated)
import { startStack } from '../../spa/e2e/support/stack';
import { describeTasks, RENDERER_TRACE_CATEGORIES, rendererTasks } from '../rendererTrace';

const COUNT = 10_000;
const SHOWN_BAR_MS = 500;
const FRAME_BAR_MS = 16;
const RUNS = Number(process.env.RUNS ?? 5);

const stack = await startStack();
try {
  const user = stack.service.store.createUser({ username: 'bench', email: 'bench@example.test', password: 'correct horse' });
  const blank = { content: '', theme: '', cover_mode: 'default', cover_ratio: '2.35:1', cover_image_source: '', cover_prompt: '' };
  for (let i = 0; i < COUNT; i += 1) {
    stack.service.store.library.createDocument(user.id, crypto.randomUUID(), { ...blank, title: `Note ${i} about the quiet river` }, null);
  }
  const context = await stack.newContext();
  await context.request.post('/api/auth/login', { data: { username: 'bench', password: 'correct horse' } });
  const page = await context.newPage();
  await page.goto('/trash');
  await page.getByText('Trash is empty.').waitFor();

  const shown: number[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    // From the trash to My documents and back: each visit fetches and paints the list anew.
    const elapsed = await page.evaluate(
      (count) =>
        new Promise<number>((resolve) => {
          const start = performance.now();
          (document.querySelector('a[href="/documents"]') as HTMLElement).click();
          const poll = () => {
            const list = document.querySelector('main li a[href^="/editor/"]')?.closest('ul');
            if (list && list.getBoundingClientRect().height >= count * 48) requestAnimationFrame(() => resolve(performance.now() - start));
            else requestAnimationFrame(poll);
          };
          poll();
        }),
      COUNT,
    );
    shown.push(elapsed);
    await page.evaluate(() => (document.querySelector('a[href="/trash"]') as HTMLElement).click());
    await page.getByText('Trash is empty.').waitFor();
  }
  await page.evaluate(() => (document.querySelector('a[href="/documents"]') as HTMLElement).click());
  await page.locator('main li').first().waitFor();

  // The scroll is traced: each main-thread task of the page's renderer (a frame's input, animation-frame
  // callbacks, style, layout and paint, or the list's render) with its wall and thread (CPU) time. Thread time
  // is what the page itself costs; wall time also counts waiting for a core on a shared machine.
  await stack.chromium.browser.startTracing(page, {
    categories: [...RENDERER_TRACE_CATEGORIES, ...(process.env.TRACE_INVALIDATIONS ? ['disabled-by-default-devtools.timeline.invalidationTracking'] : [])],
  });
  const frames = await page.evaluate(
    () =>
      new Promise<number[]>((resolve) => {
        const deltas: number[] = [];
        let last = performance.now();
        const step = () => {
          const now = performance.now();
          deltas.push(now - last);
          last = now;
          window.scrollBy(0, 400);
          if (window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1 || deltas.length > 2000) resolve(deltas.slice(1));
          else requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
  );
  const tasks = rendererTasks((await stack.chromium.browser.stopTracing()).toString('utf8'));
  const lastRowShown = await page.getByText(`Note ${COUNT - 1} about the quiet river`).isVisible();
  const sorted = (values: number[]) => [...values].sort((a, b) => a - b);
  const median = (values: number[]) => sorted(values)[Math.floor(values.length / 2)];
  const p99 = (values: number[]) => sorted(values)[Math.floor(values.length * 0.99)];
  // rAF runs at the display's 60 Hz (16.7 ms apart): a frame that took longer than the bar shows as a gap of two intervals.
  const over = frames.filter((delta) => delta > 1.5 * (1000 / 60)).length;
  console.log(`My documents, ${COUNT} documents, Chromium against the stand-in service`);
  console.log(`  list shown: median ${median(shown).toFixed(0)} ms, max ${Math.max(...shown).toFixed(0)} ms over ${RUNS} visits (bar < ${SHOWN_BAR_MS} ms) ${median(shown) < SHOWN_BAR_MS ? 'ok' : 'OVER BAR'}`);
  console.log(`  scrolling: ${frames.length} frames, median ${median(frames).toFixed(1)} ms, p99 ${p99(frames).toFixed(1)} ms, ${over} frames over ${FRAME_BAR_MS} ms (missed a 60 Hz interval) ${over === 0 ? 'ok' : 'OVER BAR'}`);
  const work = describeTasks(tasks, FRAME_BAR_MS);
  console.log(`  work while scrolling: ${work.line} ${work.met ? 'ok' : 'OVER BAR'}`);
  console.log(`  last row in view after scrolling to the end: ${lastRowShown ? 'yes' : 'NO'}`);
  await context.close();
} finally {
  await stack.close();
}
