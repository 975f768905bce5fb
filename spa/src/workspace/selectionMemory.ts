import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { useCallback, useEffect, useMemo, useRef } from 'react';

/** Transactions that put a remembered selection back carry this meta key and are not recorded. */
export const TAB_SELECTION_RESTORE_META = 'vantrel:tab-selection-restore';

export interface RememberedSelection {
  anchor: number;
  head: number;
  focused: boolean;
}

/** Puts the selection back (clamped to the document), without an undo entry. */
export function restoreSelection(editor: Editor, record: RememberedSelection): void {
  if (editor.isDestroyed) return;
  const size = editor.state.doc.content.size;
  const clamp = (pos: number) => Math.max(0, Math.min(pos, size));
  const selection = TextSelection.create(editor.state.doc, clamp(record.anchor), clamp(record.head));
  editor.view.dispatch(editor.state.tr.setSelection(selection).setMeta('addToHistory', false).setMeta(TAB_SELECTION_RESTORE_META, true));
  if (record.focused) editor.view.focus();
}

/**
 * Remembers each tab's selection while its editor is the active one and puts
 * it back when the tab becomes active again. `keepsFocus` tells whether focus
 * moving to an element still counts as the editor's (the tab bar does).
 */
export function useSelectionMemory(activeDocId: string | null, editor: Editor | null, keepsFocus: (element: Element) => boolean) {
  const records = useRef(new Map<string, RememberedSelection>());
  const latestKeepsFocus = useRef(keepsFocus);
  latestKeepsFocus.current = keepsFocus;

  useEffect(() => {
    if (!activeDocId || !editor || editor.isDestroyed) return;
    const saved = records.current.get(activeDocId);
    if (saved) restoreSelection(editor, saved);
    const record = (focused: boolean) => {
      if (editor.isDestroyed) return;
      const { anchor, head } = editor.state.selection;
      records.current.set(activeDocId, { anchor, head, focused });
    };
    const onSelection = ({ transaction }: { transaction: { getMeta: (key: string) => unknown } }) => {
      if (!transaction.getMeta(TAB_SELECTION_RESTORE_META)) record(editor.isFocused);
    };
    const onFocus = () => record(true);
    const onBlur = () =>
      queueMicrotask(() => {
        const target = document.activeElement;
        if (!target || target === document.body || latestKeepsFocus.current(target)) return;
        record(false);
      });
    editor.on('selectionUpdate', onSelection);
    editor.on('focus', onFocus);
    editor.on('blur', onBlur);
    return () => {
      editor.off('selectionUpdate', onSelection);
      editor.off('focus', onFocus);
      editor.off('blur', onBlur);
    };
  }, [activeDocId, editor]);

  const rememberNow = useCallback(() => {
    if (!activeDocId || !editor || editor.isDestroyed) return;
    const { anchor, head } = editor.state.selection;
    records.current.set(activeDocId, { anchor, head, focused: editor.isFocused });
  }, [activeDocId, editor]);
  const forget = useCallback((docId: string) => void records.current.delete(docId), []);
  return useMemo(() => ({ rememberNow, forget }), [rememberNow, forget]);
}
