import { Extension } from '@tiptap/core';
import { Mapping } from '@tiptap/pm/transform';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { readScrollAnchor, scrollTopOfAnchor, type ScrollAnchor } from './scrollAnchor';

/** The document editor's scrolling area. */
export const EDITOR_SCROLL_CLASS = 'vt-editor-scroll';

/**
 * Whether the engine keeps the reader's place by itself when content above the view changes
 * size: the editor tells by the style's overflowAnchor, which engines without it lack.
 */
function engineAnchorsScrolling(dom: HTMLElement): boolean {
  return (dom.style as unknown as Record<string, unknown>).overflowAnchor != null;
}

/**
 * Keeps the text at the top of the editor's scrolling area in place when a change that does
 * not scroll to the selection (a command, a merge, a replace) reflows the body, on engines
 * without native scroll anchoring (WebKit). The editor's own fallback for those engines probes
 * the page with a dozen hit tests on every update, each tens of milliseconds in a long body: most of a
 * second per keystroke in a 1 MB document. It is switched off by the marker it looks for
 * (the style's overflowAnchor), and the place is kept by the top-level block at the top edge,
 * found by a binary search over the blocks' rectangles.
 */
export const ReadingPlace = Extension.create({
  name: 'readingPlace',
  addProseMirrorPlugins() {
    let pending: { anchor: ScrollAnchor; mapping: Mapping; scroller: HTMLElement } | null = null;
    let current: EditorView | null = null;
    const keepsPlace = (trs: readonly Transaction[]) => trs.some((tr) => tr.docChanged) && !trs.some((tr) => tr.scrolledIntoView);
    return [
      new Plugin({
        key: new PluginKey('readingPlace'),
        appendTransaction(trs, oldState) {
          // Several batches may reach the view in one update: the first one's place holds, unless a later one scrolls.
          if (trs.some((tr) => tr.scrolledIntoView)) pending = null;
          else if (pending) for (const tr of trs) pending.mapping.appendMapping(tr.mapping);
          const view = current;
          if (pending || !view || view.isDestroyed || view.state.doc !== oldState.doc || !keepsPlace(trs)) return null;
          const scroller = view.dom.closest<HTMLElement>(`.${EDITOR_SCROLL_CLASS}`);
          const anchor = scroller && readScrollAnchor(view, scroller);
          if (!scroller || !anchor) return null;
          const mapping = new Mapping();
          for (const tr of trs) mapping.appendMapping(tr.mapping);
          pending = { anchor, mapping, scroller };
          return null;
        },
        view(view) {
          if (engineAnchorsScrolling(view.dom)) return {};
          current = view;
          Object.defineProperty(view.dom.style, 'overflowAnchor', { value: 'auto', configurable: true });
          return {
            update(updated) {
              const kept = pending;
              pending = null;
              if (!kept || updated.isDestroyed) return;
              const anchor = { ...kept.anchor, pos: kept.mapping.map(kept.anchor.pos, 1) };
              const top = scrollTopOfAnchor(updated, kept.scroller, anchor);
              if (top !== null && Math.abs(top - kept.scroller.scrollTop) >= 1) kept.scroller.scrollTop = top;
            },
            destroy() {
              pending = null;
              current = null;
            },
          };
        },
      }),
    ];
  },
});
