// One keystroke in the middle of a 1 MB document in the real shell, split into
// its parts: the editor's transaction and view update (synchronous), the style
// and layout the engine then owes (forced by reading a layout value), and
// keydown to the next paint. Extra style sheets named in KEYSTROKE_VARIANTS (a
// JSON object of name to CSS) are measured one after another in the same
// session, to find which rule makes the engine lay out the whole body again.
// Run from spa/ (after scripts/build.sh, or with VANTREL_BINARY set):
//   xvfb-run -a dbus-run-session -- npx vite-node ../bench/editor/shellKeystroke.ts
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import MarkdownIt from 'markdown-it';
// @ts-expect-error: plain JavaScript helpers of the shell's end-to-end suite
import { VISIBLE_PANE, openEditor, setUpLocalLibrary } from '../../shell/e2e/editorActions.mjs';
// @ts-expect-error: plain JavaScript helper of the shell's end-to-end suite
import { makeProfile, startShell } from '../../shell/e2e/webdriver.mjs';
import { mixedMarkdown } from '../markdown/corpus';

const KEYSTROKES = Number(process.env.KEYSTROKES ?? 30);
const variants: Record<string, string> = { baseline: '', ...JSON.parse(process.env.KEYSTROKE_VARIANTS ?? '{}') };
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const html = new MarkdownIt({ html: false }).render(mixedMarkdown(1_000_000).text);
const profile = makeProfile();
profile.env.XDG_RUNTIME_DIR = join(profile.dir, 'runtime');
mkdirSync(profile.env.XDG_RUNTIME_DIR, { mode: 0o700 });
const shell = await startShell({ profile, timeouts: { script: 600000 } });
try {
  await setUpLocalLibrary(shell, 'benchmark password');
  await openEditor(shell);
  await shell.execute(
    `document.querySelector('${VISIBLE_PANE} .ProseMirror').editor.commands.setContent(arguments[0], { emitUpdate: true });`,
    [html],
  );
  await new Promise((resolve) => setTimeout(resolve, 3000));
  console.log(`Keystroke in the middle of a 1 MB document in the shell (${KEYSTROKES} keys each, medians)`);
  for (const [name, css] of Object.entries(variants)) {
    const result: { update: number[]; layout: number[]; paint: number[] } = await shell.executeAsync(
      `const [count, css, done] = arguments;
       const style = document.createElement('style');
       style.textContent = css;
       document.head.append(style);
       const surface = document.querySelector('${VISIBLE_PANE} .ProseMirror');
       const editor = surface.editor;
       editor.commands.focus();
       editor.commands.setTextSelection(Math.floor(editor.state.doc.content.size / 2));
       document.body.offsetHeight;
       const update = [], layout = [], paint = [];
       const type = (n) => {
         if (n === count) { style.remove(); return done({ update, layout, paint }); }
         const start = performance.now();
         const event = new KeyboardEvent('keydown', { key: 'x', bubbles: true, cancelable: true });
         if (surface.dispatchEvent(event)) editor.commands.insertContent('x');
         const updated = performance.now();
         surface.getBoundingClientRect(); surface.offsetHeight;
         const laidOut = performance.now();
         update.push(updated - start); layout.push(laidOut - updated);
         requestAnimationFrame(() => setTimeout(() => { paint.push(performance.now() - start); type(n + 1); }, 0));
       };
       requestAnimationFrame(() => setTimeout(() => type(0), 0));`,
      [KEYSTROKES, css],
    );
    console.log(
      `  ${name.padEnd(28)} update ${median(result.update).toFixed(1)} ms, layout ${median(result.layout).toFixed(1)} ms, keydown to paint ${median(result.paint).toFixed(1)} ms`,
    );
  }
} finally {
  await shell.close();
}
