// Versions of the dialect's 1 MB document shown in the editor page, in
// Chromium (standing in for the application's web view) against the stand-in
// service, with the page's build and styles:
//   - the history dialog: from the answer of a kept version (its response end)
//     to its line diff against the open document painted, with 1% of the lines
//     changed in one block and spread evenly (bar: 300 ms);
//   - a version from elsewhere applied to the open document through the
//     document list's revision, with the scroll position kept, against opening
//     the document in a fresh pane in the same run (bar: within 1.5x).
// Run: cd spa && npx vite-node ../bench/history/shownVersions.ts   (after a page build; RUNS=5)
import type { Page } from 'playwright-core';
import { startStack } from '../../spa/e2e/support/stack';
import { mixedMarkdown } from '../markdown/corpus';
import { RENDERER_TRACE_CATEGORIES, rendererTasks } from '../rendererTrace';

const RUNS = Number(process.env.RUNS ?? 5);
const DIALOG_BAR_MS = 300;
const APPLY_RATIO_BAR = 1.5;

const corpus = mixedMarkdown(1024 * 1024);
const before = corpus.text;
const lines = before.split('\n');
const changes = Math.max(1, Math.round(lines.length / 100));
const edited = (index: number, line: string, tag: string) => `${line} (${tag} ${index})`;
function changedInBlock(tag: string): string {
  const copy = [...lines];
  const start = Math.floor(lines.length / 2);
  for (let i = start; i < start + changes; i += 1) copy[i] = edited(i, copy[i], tag);
  return copy.join('\n');
}
function changedEvenly(tag: string): string {
  const copy = [...lines];
  const step = Math.floor(lines.length / changes);
  for (let i = step >> 1; i < lines.length; i += step) copy[i] = edited(i, copy[i], tag);
  return copy.join('\n');
}

const sorted = (values: number[]) => [...values].sort((a, b) => a - b);
const median = (values: number[]) => sorted(values)[Math.floor(values.length / 2)];
const list = (values: number[]) => values.map((ms) => ms.toFixed(0)).join(', ');

const PANE = '.vt-editor-pane';
/** The visible pane's scrolling area. */
const SCROLL = `${PANE} .vt-editor-scroll`;
/** A step not done by then (a version taken, a pane shown) fails the run instead of hanging it. */
const STEP_LIMIT_MS = 120_000;

/**
 * Where the reader is: the index of the top-level block at the top edge of the scrolling area and how far into it
 * the edge lies. Blocks out of view have estimated heights, and a block replaced above the view takes an estimate
 * again, so the scroll offset may change while the same text stays at the top: the block is what must stay.
 */
function readingPlace(page: Page): Promise<{ block: number; offset: number }> {
  return page.evaluate((scroll) => {
    const scroller = document.querySelector<HTMLElement>(scroll)!;
    const edge = scroller.getBoundingClientRect().top + scroller.clientTop;
    const blocks = document.querySelector(`${scroll} .ProseMirror`)!.children;
    let low = 0;
    let high = blocks.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (blocks[middle].getBoundingClientRect().top <= edge) low = middle;
      else high = middle - 1;
    }
    return { block: low, offset: edge - blocks[low].getBoundingClientRect().top };
  }, SCROLL);
}

/** The reading place once two readings 250 ms apart agree (on a loaded machine a frame may take hundreds of ms). */
async function settledPlace(page: Page): Promise<{ block: number; offset: number }> {
  let place = await readingPlace(page);
  for (let reading = 0; reading < 20; reading += 1) {
    await page.waitForTimeout(250);
    const again = await readingPlace(page);
    if (again.block === place.block && Math.abs(again.offset - place.offset) < 1) return again;
    place = again;
  }
  return place;
}

/** From a click on the link to the document on My documents to its text in a fresh editor pane, one frame later. */
async function openFresh(page: Page, docId: string, minimumBlocks: number): Promise<number> {
  await page.goto('/documents');
  await page.locator(`a[href="/editor/${docId}"]`).waitFor();
  return page.evaluate(
    ({ docId, minimumBlocks, pane, limit }) =>
      new Promise<number>((resolve, reject) => {
        const start = performance.now();
        (document.querySelector(`a[href="/editor/${docId}"]`) as HTMLElement).click();
        const poll = () => {
          const body = document.querySelector(`${pane} .ProseMirror`);
          // The editor takes the whole body in one step: once many blocks are there, all are.
          if (body && body.childElementCount >= minimumBlocks) requestAnimationFrame(() => resolve(performance.now() - start));
          else if (performance.now() - start > limit) reject(new Error(`the document was not shown within ${limit} ms`));
          else requestAnimationFrame(poll);
        };
        poll();
      }),
    { docId, minimumBlocks, pane: PANE, limit: STEP_LIMIT_MS },
  );
}

/**
 * Opens the history dialog, picks the older kept version and answers the ms from its answer to its diff painted,
 * then closes it: the ms from the click on Close to the next frame without the dialog.
 */
async function diffPaint(page: Page, revision: number): Promise<{ ms: number; counts: string; closed: number }> {
  await page.locator(`${PANE} .vt-history-button`).click({ timeout: 120_000 });
  const versionButton = page.locator(`[role=dialog] ul li button:has-text("#${revision}")`);
  await versionButton.waitFor();
  await page.locator('[data-testid="history-counts"]').waitFor();
  const measured = await page.evaluate(
    (revision) =>
      new Promise<{ ms: number; counts: string }>((resolve) => {
        performance.clearResourceTimings();
        const button = [...document.querySelectorAll('[role=dialog] ul li button')].find((b) => b.textContent?.includes(`#${revision}`)) as HTMLElement;
        button.click();
        const poll = () => {
          const counts = document.querySelector('[data-testid="history-counts"]')?.textContent ?? '';
          const answered = performance.getEntriesByType('resource').filter((entry) => entry.name.includes(`/versions/${revision}`));
          if (button.getAttribute('aria-pressed') === 'true' && answered.length > 0 && counts !== '+0 / −0') {
            requestAnimationFrame(() => {
              const answer = answered[answered.length - 1] as PerformanceResourceTiming;
              resolve({ ms: performance.now() - answer.responseEnd, counts });
            });
          } else requestAnimationFrame(poll);
        };
        poll();
      }),
    revision,
  );
  const closed = await page.evaluate(
    () =>
      new Promise<number>((resolve) => {
        const start = performance.now();
        ([...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Close') as HTMLElement).click();
        const poll = () => (document.querySelector('[role=dialog]') ? requestAnimationFrame(poll) : requestAnimationFrame(() => resolve(performance.now() - start)));
        poll();
      }),
  );
  return { ...measured, closed };
}

const stack = await startStack();
try {
  const user = stack.service.store.createUser({ username: 'bench', email: 'bench@example.test', password: 'correct horse' });
  const library = stack.service.store.library;
  const blank = { theme: '', cover_mode: 'default', cover_ratio: '2.35:1', cover_image_source: '', cover_prompt: '' };
  /** A document whose kept versions are `before` (revision 2) and `current` (revision 3). */
  const documentWith = (title: string, current: string) => {
    const docId = crypto.randomUUID();
    library.createDocument(user.id, docId, { ...blank, title, content: before }, null);
    library.updateDocument(user.id, docId, { ...blank, title, content: before }, 1);
    library.updateDocument(user.id, docId, { ...blank, title, content: current }, 2);
    return docId;
  };
  const variants = [
    { name: 'one block', docId: documentWith('Block', changedInBlock('block')) },
    { name: 'spread evenly', docId: documentWith('Spread', changedEvenly('spread')) },
  ];
  const minimumBlocks = Math.floor(corpus.blocks / 2);

  const context = await stack.newContext();
  await context.request.post('/api/auth/login', { data: { username: 'bench', password: 'correct horse' } });
  const page = await context.newPage();
  await page.setViewportSize({ width: 1400, height: 900 });

  console.log(`the dialect's document: ${before.length} bytes, ${lines.length} lines, ${changes} changed; Chromium against the stand-in service`);
  for (const variant of process.env.ONLY_SPREAD ? variants.slice(1) : variants) {
    await openFresh(page, variant.docId, minimumBlocks);
    const times: number[] = [];
    const closing: number[] = [];
    let counts = '';
    for (let run = 0; run < RUNS; run += 1) {
      if (process.env.TRACE_FILE && run === RUNS - 1) await stack.chromium.browser.startTracing(page, { categories: RENDERER_TRACE_CATEGORIES });
      ({ ms: times[run], counts, closed: closing[run] } = await diffPaint(page, 2));
      if (process.env.TRACE_FILE && run === RUNS - 1) rendererTasks((await stack.chromium.browser.stopTracing()).toString('utf8'));
    }
    console.log(
      `  history dialog, ${variant.name.padEnd(13)}: version answer -> diff painted median ${median(times).toFixed(0)} ms, max ${Math.max(...times).toFixed(0)} ms (${list(times)}; diff ${counts}; bar < ${DIALOG_BAR_MS} ms) ${median(times) < DIALOG_BAR_MS ? 'MET' : 'NOT MET'}`,
    );
    console.log(`  history dialog, ${variant.name.padEnd(13)}: Close -> next frame without it median ${median(closing).toFixed(0)} ms (${list(closing)})`);
  }

  // A version from elsewhere applied to the open document, scrolled to its middle, against fresh opens of it.
  const { docId } = variants[1];
  const fresh: number[] = [];
  for (let run = 0; run < RUNS; run += 1) fresh.push(await openFresh(page, docId, minimumBlocks));
  const applied: number[] = [];
  const moved: string[] = [];
  let revision = library.getDocument(user.id, docId)!.revision;
  for (let run = 0; run < RUNS; run += 1) {
    // The notice of the previous version is gone first, as it is the sign that this one was taken.
    await page.locator('.vt-remote-notice').waitFor({ state: 'detached', timeout: 30_000 });
    // One turn of the wheel, as a person scrolls (the editor stops putting back a remembered place), then the middle.
    const box = (await page.locator(`${PANE} .ProseMirror`).boundingBox())!;
    await page.mouse.move(box.x + 200, 400);
    await page.mouse.wheel(0, 400);
    await page.evaluate(
      (scroll) =>
        new Promise((resolve) => {
          const element = document.querySelector<HTMLElement>(scroll)!;
          element.scrollTop = Math.floor(element.scrollHeight / 2);
          // Blocks coming into view take their real heights over the next frames; then the place settles.
          requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 300)));
        }),
      SCROLL,
    );
    const place = await settledPlace(page);
    const tag = `elsewhere ${run}`;
    library.updateDocument(user.id, docId, { ...blank, title: 'Spread', content: changedEvenly(tag) }, revision);
    revision += 1;
    const answer = await page.evaluate(
      (limit) =>
        new Promise<number>((resolve, reject) => {
          const start = performance.now();
          // The document list is read again when the window shows, as when the user comes back to it.
          window.dispatchEvent(new Event('visibilitychange'));
          // The pane shows its notice in the same step as it takes the version into the editor.
          const poll = () => {
            if (performance.now() - start > limit) reject(new Error(`no version taken within ${limit} ms`));
            else if (document.querySelector('.vt-remote-notice')) {
              // The pane puts the position back on the editor's first two frames.
              requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - start)));
            } else requestAnimationFrame(poll);
          };
          poll();
        }),
      STEP_LIMIT_MS,
    );
    const placeAfter = await settledPlace(page);
    // The version taken is the one sent (read once, outside the timing).
    const taken = await page.evaluate(
      ({ scroll, tag }) => (document.querySelector(`${scroll} .ProseMirror`) as HTMLElement & { editor: { state: { doc: { textContent: string } } } }).editor.state.doc.textContent.includes(tag),
      { scroll: SCROLL, tag },
    );
    if (!taken) throw new Error(`the editor does not hold the version "${tag}"`);
    applied.push(answer);
    moved.push(placeAfter.block === place.block ? `${Math.abs(placeAfter.offset - place.offset).toFixed(0)} px` : `${placeAfter.block - place.block} blocks`);
  }
  const ratio = median(applied) / median(fresh);
  console.log(`  fresh pane, click -> text shown          median ${median(fresh).toFixed(0)} ms (${list(fresh)})`);
  console.log(`  version from elsewhere applied            median ${median(applied).toFixed(0)} ms (${list(applied)}); text at the top moved by ${moved.join(', ')}`);
  console.log(`  ratio ${ratio.toFixed(2)} (bar: at most ${APPLY_RATIO_BAR}) ${ratio <= APPLY_RATIO_BAR ? 'MET' : 'NOT MET'}; scroll kept: ${moved.every((shift) => shift === '0 px' || shift === '1 px') ? 'yes' : 'NO'}`);
  await context.close();
} finally {
  await stack.close();
}
