// Resizing the window from 1,400 to 480 px wide, 10 px a frame, on My
// documents with the full application layout (signed in, header navigation
// folding into "More", user menu), in Chromium (standing in for the
// application's web view) against the stand-in service. The renderer's main
// thread is traced: bar, no task (a frame's resize, layout and paint, or the
// navigation's measuring) over 16 ms of thread time; and no ResizeObserver
// loop reported.
// Run: cd spa && npx vite-node ../bench/layout/resize.ts   (after a page build; TRACE_FILE=path keeps the trace)
import { cpus, loadavg } from 'node:os';
import { startStack } from '../../spa/e2e/support/stack';
import { describeTasks, RENDERER_TRACE_CATEGORIES, rendererTasks } from '../rendererTrace';

const FRAME_BAR_MS = 16;
const FROM = 1400;
const TO = 480;
const STEP = 10;

const stack = await startStack();
try {
  const user = stack.service.store.createUser({ username: 'bench', email: 'bench@example.test', password: 'correct horse' });
  const blank = { content: '', theme: '', cover_mode: 'default', cover_ratio: '2.35:1', cover_image_source: '', cover_prompt: '' };
  for (let i = 0; i < 30; i += 1) stack.service.store.library.createDocument(user.id, crypto.randomUUID(), { ...blank, title: `Note ${i}` }, null);
  const context = await stack.newContext();
  await context.request.post('/api/auth/login', { data: { username: 'bench', password: 'correct horse' } });
  const page = await context.newPage();
  await page.addInitScript(() => {
    (window as unknown as { __resizeLoops: number }).__resizeLoops = 0;
    window.addEventListener('error', (event) => {
      if (String(event.message).includes('ResizeObserver loop')) (window as unknown as { __resizeLoops: number }).__resizeLoops += 1;
    });
  });
  await page.setViewportSize({ width: FROM, height: 900 });
  await page.goto('/documents');
  await page.locator('main li a[href^="/editor/"]').first().waitFor();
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
  console.log(`resizing My documents from ${FROM} to ${TO} px, ${STEP} px a step (${steps} steps), Chromium; load average ${loadavg().map((load) => load.toFixed(1)).join(' ')} on ${cpus().length} cores`);
  console.log(`  ${work.line} (bar: none over ${FRAME_BAR_MS} ms) ${work.met ? 'MET' : 'NOT MET'}`);
  console.log(`  ResizeObserver loops reported: ${loops} ${loops === 0 ? 'MET' : 'NOT MET'}`);
  console.log(`  header navigation at ${FROM} px: "${wide}"; at ${TO} px: "${narrow}"`);
  await context.close();
} finally {
  await stack.close();
}
