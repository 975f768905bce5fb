import type { Editor } from '@tiptap/core';
import { PanelRightClose } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useI18n } from '../../frame/i18n/I18nProvider';

export interface OutlineEntry {
  level: number;
  text: string;
  pos: number;
}

const INDENT_REM = [0.5, 1.25, 2, 2.75, 3.5, 4];

/** The non-empty headings of the document, in order. */
export function collectOutline(editor: Editor | null): OutlineEntry[] {
  if (!editor || editor.isDestroyed) return [];
  const entries: OutlineEntry[] = [];
  editor.state.doc.descendants((node, pos) => {
    // Text blocks hold no headings: their inline content is never walked.
    if (node.type.name !== 'heading') return !node.isTextblock && !node.isAtom;
    const text = node.textContent.trim();
    if (text) entries.push({ level: Math.min(6, Math.max(1, Number(node.attrs.level) || 1)), text, pos });
    return false;
  });
  return entries;
}

function sameOutline(a: OutlineEntry[], b: OutlineEntry[]): boolean {
  return a.length === b.length && a.every((entry, index) => entry.level === b[index].level && entry.text === b[index].text && entry.pos === b[index].pos);
}

/** The outline of the editor's document, recomputed on every update. */
export function useDocumentOutline(editor: Editor | null): OutlineEntry[] {
  const [outline, setOutline] = useState<OutlineEntry[]>(() => collectOutline(editor));
  useEffect(() => {
    const refresh = () => setOutline((current) => {
      const next = collectOutline(editor);
      return sameOutline(current, next) ? current : next;
    });
    refresh();
    if (!editor) return;
    editor.on('update', refresh);
    return () => void editor.off('update', refresh);
  }, [editor]);
  return outline;
}

/** Puts the cursor into the heading and scrolls it to the top of the view. */
export function jumpToHeading(editor: Editor, pos: number): void {
  if (editor.isDestroyed) return;
  editor.chain().focus(undefined, { scrollIntoView: false }).setTextSelection(pos + 1).run();
  requestAnimationFrame(() => {
    if (editor.isDestroyed) return;
    const element = editor.view.nodeDOM(pos);
    if (element instanceof HTMLElement) element.scrollIntoView({ block: 'start' });
  });
}

export function OutlinePanel({ outline, onJump, onCollapse }: { outline: OutlineEntry[]; onJump: (pos: number) => void; onCollapse: () => void }) {
  const texts = useI18n().t.editor;
  return (
    <nav className="vt-outline-panel flex min-h-0 flex-1 flex-col" aria-label={texts.outlinePanel}>
      <div className="flex items-center justify-between px-3 py-2 text-xs font-semibold uppercase tracking-wide text-neutral-500">
        <span>{texts.outlinePanel}</span>
        <button type="button" className="rounded p-1 hover:bg-neutral-100 dark:hover:bg-neutral-800" aria-label={texts.collapsePanel} title={texts.collapsePanel} onClick={onCollapse}>
          <PanelRightClose aria-hidden="true" className="h-4 w-4" />
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto pb-4">
        {outline.length === 0 ? (
          <p className="px-3 py-2 text-sm text-neutral-500">{texts.emptyOutline}</p>
        ) : (
          outline.map((entry) => (
            <button
              key={entry.pos}
              type="button"
              data-vantrel-outline-level={entry.level}
              title={entry.text}
              className={`block w-full truncate py-1 pr-2 text-left text-sm hover:bg-neutral-100 dark:hover:bg-neutral-800 ${entry.level === 1 ? 'font-medium' : ''}`}
              style={{ paddingLeft: `${INDENT_REM[entry.level - 1]}rem` }}
              onClick={() => onJump(entry.pos)}
            >
              {entry.text}
            </button>
          ))
        )}
      </div>
    </nav>
  );
}
