// Resizing the window from 1,400 to 480 px wide, 10 px a frame, with the full
// application layout (signed in, header navigation folding into "More", user
// menu) on My documents and on the editor page holding a document of 60
// sections, in Chromium (standing in for the application's web view) against
// the stand-in service. The renderer's main thread is traced: bar, no task (a
// frame's resize, layout and paint, or the navigation's measuring) over 16 ms
// of thread time; and no ResizeObserver loop reported.
// Run: cd spa && npx vite-node ../bench/layout/resize.ts   (after a page build; TRACE_FILE=path keeps the last page's trace)
import { cpus, loadavg } from 'node:os';
import type { Page } from 'playwright-core';
import { startStack } from '../../spa/e2e/support/stack';
import { describeTasks, RENDERER_TRACE_CATEGORIES, rendererTasks } from '../rendererTrace';

const FRAME_BAR_MS = 16;
const FROM = 1400;
const TO = 480;
const STEP = 10;

const SECTIONS = 60;
const sectionedBody = Array.from(
  { length: SECTIONS },
  (_, i) => `## Section ${i + 1}\n\nA paragraph of section ${i + 1} with **bold** text and [a link](https://example.test).\n\n- one point\n- another point`,
).join('\n\n');

const stack = await startStack();
try {
  const user = stack.service.store.createUser({ username: 'bench', email: 'bench@example.test', password: 'correct horse' });
  const blank = { content: '', theme: '', cover_mode: 'default', cover_ratio: '2.35:1', cover_image_source: '', cover_prompt: '' };
  for (let i = 0; i < 30; i += 1) stack.service.store.library.createDocument(user.id, crypto.randomUUID(), { ...blank, title: `Note ${i}` }, null);
  const sectionedId = crypto.randomUUID();
  stack.service.store.library.createDocument(user.id, sectionedId, { ...blank, title: 'Sections', content: sectionedBody }, null);
  const context = await stack.newContext();
  await context.request.post('/api/auth/login', { data: { username: 'bench', password: 'correct horse' } });
  await context.addInitScript(() => {
    (window as unknown as { __resizeLoops: number }).__resizeLoops = 0;
    window.addEventListener('error', (event) => {
      if (String(event.message).includes('ResizeObserver loop')) (window as unknown as { __resizeLoops: number }).__resizeLoops += 1;
    });
  });

  const pages: Array<{ label: string; path: string; ready: (page: Page) => Promise<unknown> }> = [
    { label: 'My documents', path: '/documents', ready: (page) => page.locator('main li a[href^="/editor/"]').first().waitFor() },
    {
      label: `the editor page with ${SECTIONS} sections`,
      path: `/editor/${sectionedId}`,
      ready: (page) => page.locator('.ProseMirror h2', { hasText: `Section ${SECTIONS}` }).first().waitFor(),
    },
  ];
  for (const { label, path, ready } of pages) {
    const page = await context.newPage();
    await page.setViewportSize({ width: FROM, height: 900 });
    await page.goto(path);
    await ready(page);
    const navItems = () => page.evaluate(() => document.querySelector('nav[aria-label="Main navigation"]')?.textContent ?? '');
    const wide = await navItems();

    await stack.chromium.browser.startTracing(page, { categories: RENDERER_TRACE_CATEGORIES });
    let steps = 0;
    for (let width = FROM - STEP; width >= TO; width -= STEP) {
      await page.setViewportSize({ width, height: 900 });
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      steps += 1;
    }
    const tasks = rendererTasks((await stack.chromium.browser.stopTracing()).toString('utf8'));
    const loops = await page.evaluate(() => (window as unknown as { __resizeLoops: number }).__resizeLoops);
    const narrow = await navItems();

    const work = describeTasks(tasks, FRAME_BAR_MS);
    console.log(
      `resizing ${label} from ${FROM} to ${TO} px, ${STEP} px a step (${steps} steps), Chromium; load average ${loadavg()
        .map((load) => load.toFixed(1))
        .join(' ')} on ${cpus().length} cores`,
    );
    console.log(`  ${work.line} (bar: none over ${FRAME_BAR_MS} ms) ${work.met ? 'MET' : 'NOT MET'}`);
    console.log(`  ResizeObserver loops reported: ${loops} ${loops === 0 ? 'MET' : 'NOT MET'}`);
    console.log(`  header navigation at ${FROM} px: "${wide}"; at ${TO} px: "${narrow}"`);
    await page.close();
  }
  await context.close();
} finally {
  await stack.close();
}
