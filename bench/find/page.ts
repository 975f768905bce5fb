// Runs inside the browser engine with a mounted editor view, so highlight decorations and
// column redraws reach the DOM and layout as they do in the application.
import { Editor } from '@tiptap/core';
// The interactive editor's stylesheet, which the application always has loaded around a body.
import '../../spa/src/editor/themes/editorBase.css';
import { createEditorExtensions } from '../../spa/src/editor/extensions';
import { EDITOR_SCROLL_CLASS, ReadingPlace } from '../../spa/src/editor/document/readingPlace';
import { WindowedBlocks } from '../../spa/src/editor/document/windowedBlocks';
import texts from '../../spa/src/frame/i18n/locales/en/editor';
import { setMarkdown } from '../../spa/src/editor/markdown/bridge';
import { activatePageSearchMatch, keepPageSearchPrepared, replacePageSearchMatches, setPageSearchQuery } from '../../spa/src/editor/search/pageSearch';
import { mixedMarkdown } from '../markdown/corpus';
import { figures, type Figures } from './figures';

function mountEditor(markdown: string): Editor {
  // The document editor's scrolling area, as tall as the window.
  const scroller = document.createElement('div');
  scroller.className = EDITOR_SCROLL_CLASS;
  scroller.style.cssText = 'height: 100vh; overflow-y: auto';
  const element = document.createElement('div');
  scroller.appendChild(element);
  document.body.style.margin = '0';
  document.body.appendChild(scroller);
  // The document editor's own configuration: its code block view, highlighter and image view,
  // drawing only the blocks near the view and keeping the reading place.
  const editor = new Editor({
    element,
    // As the document editor: nothing there listens for the framework's delete events.
    enableCoreExtensions: { delete: false },
    extensions: [...createEditorExtensions(texts.placeholder, { texts, errorText: () => undefined }), WindowedBlocks, ReadingPlace],
  });
  setMarkdown(editor, markdown);
  editor.on('destroy', () => scroller.remove());
  return editor;
}

/** Times a change up to the end of the layout it causes. */
function timed(task: () => void): number {
  const start = performance.now();
  task();
  void document.body.offsetHeight;
  return performance.now() - start;
}

const nextFrame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));

/** Half a second of the page left alone. */
const settled = () => new Promise<void>((resolve) => setTimeout(resolve, 500));

/** Lets the runner profile each part of the run on its own (PROFILE=1); nothing otherwise. */
const phase = async (name: string) => {
  await (window as unknown as { benchPhase?: (name: string) => Promise<void> }).benchPhase?.(name);
};

function textPositions(editor: Editor): number[] {
  const positions: number[] = [];
  editor.state.doc.descendants((node, pos) => {
    if (node.isText) positions.push(pos + 1);
  });
  return positions;
}

/** Positions after an inserted character move on by one, so that later keys still land in text. */
function followInsertion(positions: number[], at: number): void {
  for (let index = 0; index < positions.length; index++) if (positions[index] > at) positions[index]++;
}

export async function run() {
  const body = mixedMarkdown(1_000_000).text;
  const editor = mountEditor(body);
  // The drawn blocks follow the view once it was measured.
  await nextFrame();
  await nextFrame();

  // As the open find bar does while the keys below are typed: the search text is built in idle
  // time, before the first key, which a person types a moment after opening the bar.
  const stopPreparing = keepPageSearchPrepared(editor);
  await settled();
  await phase('query keystrokes');
  // Typing three queries into the find field, one character at a time.
  const queryKeystrokes: number[] = [];
  for (const query of ['second item', 'paragraph', 'console.log']) {
    for (let length = 1; length <= query.length; length++) {
      // As the find bar asks: the first match is current at once.
      queryKeystrokes.push(timed(() => setPageSearchQuery(editor, query.slice(0, length), null, true)));
    }
  }

  await phase('plain keystrokes');
  // For reference: typing in the body with no query, the editor's own cost on this body.
  setPageSearchQuery(editor, '');
  const referencePositions = textPositions(editor);
  const plainKeystrokes: number[] = [];
  for (let i = 0; i < 21; i++) {
    const at = referencePositions[(i * 7919) % referencePositions.length];
    plainKeystrokes.push(timed(() => editor.view.dispatch(editor.state.tr.insertText('x', at))));
    followInsertion(referencePositions, at);
  }

  // A query with about 10,000 matches, then typing in the body while it is active.
  const candidates = ['with', 'item', 'text', 'ta', 'ed', 'ion', 'an', 'on', 'it', 'te', 'th'];
  const counted = candidates.map((query) => ({ query, total: setPageSearchQuery(editor, query).total }));
  const busy = counted.reduce((best, next) => (Math.abs(next.total - 10_000) < Math.abs(best.total - 10_000) ? next : best));
  setPageSearchQuery(editor, busy.query);
  activatePageSearchMatch(editor, Math.floor(busy.total / 2));
  const positions = textPositions(editor);
  await phase('body keystrokes');
  const bodyKeystrokes: number[] = [];
  for (let i = 0; i < 41; i++) {
    const at = positions[(i * 7919) % positions.length];
    bodyKeystrokes.push(timed(() => editor.view.dispatch(editor.state.tr.insertText('x', at))));
    followInsertion(positions, at);
  }

  stopPreparing();
  await phase('replace-all and undo');
  // Replace-all and its undo, each as one step.
  const replaceAll: number[] = [];
  const undo: number[] = [];
  let replaced = 0;
  for (let run = 0; run < 5; run++) {
    setPageSearchQuery(editor, busy.query);
    replaceAll.push(timed(() => (replaced = replacePageSearchMatches(editor, 'Z', true).replaced)));
    // A person looks at the result before undoing it; the editor's idle work runs meanwhile.
    await settled();
    undo.push(timed(() => editor.commands.undo()));
    await settled();
  }
  editor.destroy();

  // Dragging a column of a 50-row table: the work of each frame, from its start to the end of layout.
  const rows = Array.from({ length: 50 }, (_, i) => `| row ${i} | some text | more text |`);
  const table = mountEditor(['| a | b | c |', '| --- | --- | --- |', ...rows].join('\n'));
  // The editor finds its scrolling area on the next frame.
  await nextFrame();
  await nextFrame();
  const header = table.view.dom.querySelector('th')!;
  const rect = header.getBoundingClientRect();
  const x = rect.right - 2;
  const y = rect.top + rect.height / 2;
  header.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: x, clientY: y }));
  header.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, clientX: x, clientY: y, button: 0, buttons: 1 }));
  await phase('column drag');
  const frames: number[] = [];
  for (let step = 1; step <= 60; step++) {
    let frameStart = 0;
    requestAnimationFrame(() => (frameStart = performance.now()));
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: x + step * 4, clientY: y, buttons: 1 }));
    await new Promise<void>((resolve) =>
      requestAnimationFrame(() => {
        void table.view.dom.querySelector('table')!.offsetWidth;
        frames.push(performance.now() - frameStart);
        resolve();
      }),
    );
  }
  await phase('end');
  window.dispatchEvent(new MouseEvent('mouseup', { clientX: x + 240, clientY: y }));
  await nextFrame();
  const storedWidth = table.state.doc.firstChild!.firstChild!.firstChild!.attrs.colwidth?.[0] ?? null;
  table.destroy();

  return {
    bytes: body.length,
    queryKeystrokes: figures(queryKeystrokes),
    busyQuery: busy.query,
    busyTotal: busy.total,
    bodyKeystrokes: figures(bodyKeystrokes),
    plainKeystrokes: figures(plainKeystrokes),
    replaced,
    replaceAll: figures(replaceAll),
    undo: figures(undo),
    dragFrames: figures(frames),
    storedWidth,
  };
}
