// The library pages in the real shell, signed in with 10,000 documents in the
// offline store (the service out of reach, so nothing else runs meanwhile):
//   - from Trash to the desktop home, the click to "Continue writing" painted (bar: under 300 ms);
//   - a new document from the "Meeting notes" template, the click on the template to its body
//     shown in the editor (bar: under 500 ms), the first new document of a fresh start each time,
//     with its phases: creating shown, navigation begun, the route's page, the editor pane, and
//     the documents panel's rows (which may come after the body);
//     and, while the dialog is open and the user chooses, the longest frame of the page.
// Each time is taken by the page's clock, up to the frame after the text appeared.
//
//   node bench/shell/library.mjs            (runs itself under a private bus and Xvfb)
//   RUNS=7 TEMPLATE_RUNS=3 VANTREL_BINARY=...   to override

import { mkdirSync, writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';

import { desktopSession, startDevService } from '../../shell/e2e/devservice.mjs';
import { goTo, waitForText } from '../../shell/e2e/pageActions.mjs';
import { giveOwnRuntimeDir, makeProfile, startShell } from '../../shell/e2e/webdriver.mjs';
import { median, runUnderPrivateBus } from './common.mjs';

await runUnderPrivateBus(import.meta.url);

const DOCUMENTS = 10_000;
const RUNS = Number(process.env.RUNS ?? 7);
const TEMPLATE_RUNS = Number(process.env.TEMPLATE_RUNS ?? 3);
const CHOOSING_MS = Number(process.env.CHOOSING_MS ?? 1500);
const HOME_BAR_MS = 300;
const TEMPLATE_BAR_MS = 500;
const DB = 'sqlite:vantrel-offline.db';

// A signed-in session whose service has gone: the page keeps the last known user and works offline.
const service = await startDevService();
const session = await desktopSession(service, 'reader');
const profile = makeProfile();
profile.env.VANTREL_SERVICE_ORIGIN = service.url;
giveOwnRuntimeDir(profile);
mkdirSync(profile.env.VANTREL_SECRET_STORE_DIR, { recursive: true, mode: 0o700 });
writeFileSync(join(profile.env.VANTREL_SECRET_STORE_DIR, 'session'), JSON.stringify(session), { mode: 0o600 });
await service.close();

/** A page script: clicks what `selector` finds, then answers the ms until `done` holds, one frame later. */
const timedClick = (selector, done) => `
  const callback = arguments[0];
  const start = performance.now();
  document.querySelector(${JSON.stringify(selector)}).click();
  const poll = () => (${done} ? requestAnimationFrame(() => callback(performance.now() - start)) : requestAnimationFrame(poll));
  poll();`;

const start = () => startShell({ profile, timeouts: { script: 60000 } });
let shell = await start();
try {
  await shell.invoke('plugin:sql|load', { db: DB });
  const now = Date.now();
  const seeded = await shell.invoke('plugin:sql|execute', {
    db: DB,
    query: `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < $2 - 1)
            INSERT INTO offline_documents (account_id, doc_id, title, content, local_revision, base_revision, sync_state, created_at, updated_at, sort_order)
            SELECT $1, printf('%08x-0000-4000-8000-%012x', i, i), 'Note ' || i || ' about the quiet river', '# Note ' || i || char(10) || char(10) || 'Some text.',
                   1, 1, 'clean', strftime('%Y-%m-%dT%H:%M:%fZ', $3 / 1000.0 - i, 'unixepoch'), strftime('%Y-%m-%dT%H:%M:%fZ', $3 / 1000.0 - i, 'unixepoch'), i
            FROM n`,
    values: [session.accountId, DOCUMENTS, now],
  });
  if (!seeded.ok) throw new Error(seeded.error);

  await goTo(shell, '/trash');
  await waitForText(shell, 'Trash', 15000);
  const home = [];
  for (let run = 0; run < RUNS; run++) {
    await shell.waitFor('document.querySelector(\'a[href="/"]\') !== null && location.pathname === "/trash"', 15000);
    home.push(await shell.executeAsync(timedClick('a[href="/"]', 'document.body.innerText.includes("Continue writing")')));
    await goTo(shell, '/trash');
  }

  // The first new document of a session, each in a fresh start of the shell on the same profile.
  const template = [];
  const phases = [];
  const choosing = [];
  for (let run = 0; run < TEMPLATE_RUNS; run++) {
    if (run > 0) {
      await shell.close({ keepProfile: true });
      shell = await start();
    }
    await goTo(shell, '/');
    await waitForText(shell, 'Continue writing', 15000);
    await shell.execute(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'New document').click();`);
    await waitForText(shell, 'Create from a template');
    // The gaps between frames while the dialog is open, until the template is clicked.
    await shell.execute(`
      window.__choosing = { longest: 0, open: true };
      let last = performance.now();
      const frame = (now) => {
        window.__choosing.longest = Math.max(window.__choosing.longest, now - last);
        last = now;
        if (window.__choosing.open) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);`);
    // A person reads the list before choosing.
    await new Promise((r) => setTimeout(r, CHOOSING_MS));
    await shell.execute(`[...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.startsWith('Meeting notes')).setAttribute('data-bench', 'template');`);
    // Phases: the dialog showing it is creating, the document made and the navigation to "/editor/<id>"
    // begun (the history entry), the route's page in place of home, then the editor pane in the page.
    await shell.execute(`
      window.__choosing.open = false;
      window.__phases = {};
      const t0 = performance.now();
      const mark = (name) => { window.__phases[name] ??= performance.now() - t0; };
      const push = history.pushState.bind(history);
      history.pushState = (...args) => { mark('navigation'); return push(...args); };
      const watch = () => {
        if (document.querySelector('[role="dialog"] button:disabled')) mark('creating');
        if (location.pathname.startsWith('/editor/') && !document.body.innerText.includes('Continue writing')) mark('route');
        if (document.querySelector('.vt-editor-pane')) mark('pane');
        if (document.querySelector('[data-documents-panel] [role="treeitem"]')) mark('panel');
        if (window.__phases.panel === undefined) requestAnimationFrame(watch);
      };
      new MutationObserver(watch).observe(document.body, { childList: true, subtree: true, attributes: true });
      watch();`);
    template.push(
      await shell.executeAsync(timedClick('[data-bench="template"]', 'document.querySelector(".vt-editor-pane .ProseMirror")?.innerText.includes("Meeting topic")')),
    );
    await shell.waitFor('window.__phases.panel !== undefined', 15000);
    phases.push(await shell.execute('return window.__phases;'));
    choosing.push(await shell.execute('return window.__choosing.longest;'));
  }

  const list = (values) => values.map((ms) => ms.toFixed(0)).join(', ');
  const line = (label, values, bar) =>
    console.log(`  ${label.padEnd(44)} median ${median(values).toFixed(0).padStart(4)} ms, max ${Math.max(...values).toFixed(0).padStart(4)} ms  (${list(values)}; bar < ${bar} ms) ${median(values) < bar ? 'MET' : 'NOT MET'}`);
  console.log(`library pages in the real shell, ${DOCUMENTS} documents offline (the first home visit reads the store cold)`);
  line(`Trash -> home, "Continue writing" painted`, home, HOME_BAR_MS);
  line('template chosen -> its body in the editor', template, TEMPLATE_BAR_MS);
  const phase = (name) => list(phases.map((p) => p[name] ?? NaN));
  console.log(`    of which: creating shown ${phase('creating')} ms; document made, navigation begun ${phase('navigation')} ms;`);
  console.log(`              the editor route's page in place ${phase('route')} ms; editor pane in the page ${phase('pane')} ms;`);
  console.log(`              the documents panel's rows ${phase('panel')} ms`);
  console.log(`  dialog open ${CHOOSING_MS} ms before the choice: longest frame ${list(choosing)} ms`);
  console.log(`  load average ${loadavg().map((load) => load.toFixed(1)).join(' ')} on ${cpus().length} cores`);
} catch (error) {
  console.log('page at failure:', await shell.url(), JSON.stringify((await shell.execute('return document.body.innerText;')).slice(0, 500)));
  throw error;
} finally {
  await shell.close();
}
