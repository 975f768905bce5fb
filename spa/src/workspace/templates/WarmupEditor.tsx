import type { Editor } from '@tiptap/core';
import { useCallback, useEffect, useRef, useState } from 'react';
import { DocumentEditor } from '../../editor/document/DocumentEditor';
import { setMarkdown } from '../../editor/markdown/bridge';
import { useDocumentEditorServices } from '../useDocumentEditorServices';

// Every kind of block and mark the templates start with, a few kinds at a
// time: each step reads its Markdown and lays out its blocks in its own
// frame, so that no step holds the page for long.
const SAMPLE_STEPS = [
  '# Aa\n\n> Aa\\\n> Aa',
  '## Aa\n\nAa **Aa** *Aa* `Aa` [Aa](https://example.com)\n\n### Aa',
  '- [ ] Aa\n\n- Aa\n\n1. Aa',
  '| Aa | Aa |\n| --- | --- |\n| Aa | Aa |',
  '```\nAa\n```\n\n---',
];

const ignore = () => undefined;

/** Waits for the frame after the next one: by then what changed before has been laid out. */
function afterLayout(callback: () => void): () => void {
  let second = 0;
  const first = requestAnimationFrame(() => (second = requestAnimationFrame(callback)));
  return () => {
    cancelAnimationFrame(first);
    cancelAnimationFrame(second);
  };
}

/**
 * A document editor that starts empty in `theme` and takes the sample's steps
 * one after another; `onLaidOut` once the whole sample has been laid out.
 */
export function WarmupEditor({ theme, onLaidOut }: { theme: string; onLaidOut: () => void }) {
  const services = useDocumentEditorServices();
  const [sample] = useState(() => ({ docId: 'editor-warmup', title: 'Aa', content: '', theme, coverImageSource: '' }));
  const [editor, setEditor] = useState<Editor | null>(null);
  const latest = useRef(onLaidOut);
  latest.current = onLaidOut;
  const onEditorReady = useCallback((ready: Editor | null) => setEditor(ready), []);

  useEffect(() => {
    if (!editor) return;
    let step = 0;
    let cancel = afterLayout(function next() {
      if (editor.isDestroyed) return;
      if (step === SAMPLE_STEPS.length) {
        latest.current();
        return;
      }
      step += 1;
      setMarkdown(editor, SAMPLE_STEPS.slice(0, step).join('\n\n'));
      cancel = afterLayout(next);
    });
    return () => cancel();
  }, [editor]);

  return (
    <DocumentEditor document={sample} status="saved" services={services} onChange={ignore} onFlush={ignore} onEditorReady={onEditorReady} visible={false} />
  );
}
