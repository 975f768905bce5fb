// Runs inside the browser engine: the document editor mounted with a 1 MB body,
// timing the main-thread work of each typed character (the transaction, the
// Markdown write handed to the save queue, and React's update).
import type { Editor } from '@tiptap/core';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { DocumentEditor } from '../../spa/src/editor/document/DocumentEditor';
import type { DocumentEditorServices } from '../../spa/src/editor/document/documentEditorServices';
import texts from '../../spa/src/frame/i18n/locales/en/editor';
import { mixedMarkdown } from '../markdown/corpus';

const services: DocumentEditorServices = {
  texts,
  errorText: () => undefined,
  uploadImage: async () => ({ url: '' }),
  fetchImageToBucket: async (url) => url,
  failureText: (_failure, fallback) => fallback,
  localModeText: () => null,
  format: (text, values) => text.replace(/\{(\w+)\}/g, (_, name: string) => String(values[name] ?? '')),
  gifFlattenedText: '',
  registerOpenModal: () => () => undefined,
  hasOpenModal: () => false,
  confirm: async () => true,
};

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

let body = '';
let editor: Editor | null = null;
let pending = '';
let collect: (() => void) | null = null;

/** Mounts the document editor holding the 1 MB body and waits for its first frame. */
export async function mount() {
  body = mixedMarkdown(1_000_000).text;
  pending = body;
  const mounted = createRoot(document.getElementById('root')!);
  flushSync(() =>
    mounted.render(
      <DocumentEditor
        document={{ docId: 'bench', title: 'Bench', content: body, theme: '', coverImageSource: '' }}
        status="idle"
        services={services}
        onChange={(patch) => {
          // What the saver's queue does with an edit: compare and keep the latest text.
          if (patch.content !== undefined && patch.content !== pending) pending = patch.content;
        }}
        onContentStale={(source) => (collect = source)}
        onFlush={() => undefined}
        onEditorReady={(ready) => (editor = ready)}
        visible
      />,
    ),
  );
  await nextFrame();
}

/** Types `keystrokes` characters into the mounted editor, each timed, then collects the body as the save does; the editor stays mounted. */
export async function type(keystrokes: number) {
  const current = editor as unknown as Editor;
  const textPositions: number[] = [];
  current.state.doc.descendants((node, pos) => {
    if (node.isText) textPositions.push(pos + 1);
  });
  const samples: number[] = [];
  for (let i = 0; i < keystrokes; i++) {
    const at = textPositions[(i * 7919) % textPositions.length];
    const start = performance.now();
    flushSync(() => current.view.dispatch(current.state.tr.insertText('x', at)));
    samples.push(performance.now() - start);
    await nextFrame();
  }
  // The save after typing pauses writes the body once; it must carry every keystroke.
  const saveStart = performance.now();
  (collect as (() => void) | null)?.();
  const saveWrite = performance.now() - saveStart;
  const sentLatest = pending.split('x').length - 1 >= keystrokes;
  samples.sort((a, b) => a - b);
  return {
    bytes: body.length,
    median: samples[Math.floor(samples.length / 2)],
    p95: samples[Math.floor(samples.length * 0.95)],
    saveWrite,
    sentLatest,
  };
}
