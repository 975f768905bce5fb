import type { Editor } from '@tiptap/core';
import { ChevronDown, ChevronUp, Replace, Search, X } from 'lucide-react';
import { useCallback, useEffect, useImperativeHandle, useRef, useState, type KeyboardEvent, type Ref } from 'react';
import type { FindTexts, FormatText } from '../services/editorTexts';
import { IconButton } from '../toolbar/IconButton';
import { bodyIndexOf, selectionSeed, shownCounts, titleCountsAsMatch, type SelectionSeed, type ShownCounts } from './findBarModel';
import { isFindShortcut, isReplaceShortcut } from './findShortcuts';
import { wrapMatchIndex } from './findTextMatches';
import {
  activatePageSearchMatch,
  clearPageSearch,
  getPageSearchQuery,
  getPageSearchState,
  keepPageSearchPrepared,
  pageSearchActivatesFirst,
  replacePageSearchMatches,
  setPageSearchQuery,
  type PageSearchCounts,
} from './pageSearch';
import { CURRENT_MATCH_CLASS } from './pageSearchState';

export type FindMode = 'find' | 'replace';

export interface FindReplaceBarHandle {
  /** Opens the bar (menu actions); does nothing while the pane is not shown. */
  open: (mode: FindMode) => void;
}

export interface FindReplaceBarProps {
  editor: Editor | null;
  title: string;
  /** The pane's root element: the bar acts only while it is laid out, and finds the title there. */
  root: HTMLElement | null;
  texts: FindTexts;
  formatText: FormatText;
  /** True while a modal dialog is open: shortcuts are then swallowed and do nothing. */
  hasOpenModal: () => boolean;
  ref?: Ref<FindReplaceBarHandle>;
}

const TITLE_CLASS = 'vt-doc-title';
const TITLE_MATCH_CLASS = 'vt-page-search-title-match';
const TITLE_CURRENT_CLASS = 'vt-page-search-title-current';
const NO_COUNTS: ShownCounts = { total: 0, current: -1, titleCounts: false };

// A pane kept aside (hidden from assistive technology, whether or not it is laid out) has no find bar to open.
const isShown = (root: HTMLElement | null) => Boolean(root && root.getClientRects().length > 0 && root.closest('[aria-hidden="true"]') === null);

function markTitle(root: HTMLElement | null, counts: ShownCounts): void {
  const title = root?.querySelector(`.${TITLE_CLASS}`);
  title?.classList.toggle(TITLE_MATCH_CLASS, counts.titleCounts);
  title?.classList.toggle(TITLE_CURRENT_CLASS, counts.titleCounts && counts.current === 0);
}

/** The pane's find bar: searches the title and the body as the user types, steps through matches and replaces them. */
export function FindReplaceBar({ editor, title, root, texts, formatText, hasOpenModal, ref }: FindReplaceBarProps) {
  const [open, setOpen] = useState(false);
  const [replaceMode, setReplaceMode] = useState(false);
  const [query, setQuery] = useState('');
  const [replacement, setReplacement] = useState('');
  const [replaced, setReplaced] = useState<number | null>(null);
  const [counts, setCounts] = useState<ShownCounts>(NO_COUNTS);
  // The counts as last applied, which a key pressed before the next render must see.
  const appliedCounts = useRef<ShownCounts>(NO_COUNTS);
  const [bodyTotal, setBodyTotal] = useState(0);
  const seed = useRef<SelectionSeed | null>(null);
  const queryField = useRef<HTMLInputElement>(null);
  const replacementField = useRef<HTMLInputElement>(null);
  const [selectQueryRequest, setSelectQueryRequest] = useState(0);
  const latest = useRef({ open, replaceMode, query, title, editor, root });
  latest.current = { open, replaceMode, query, title, editor, root };

  /** Shows counts and puts the body's active match and the title marks in line with a shown index. */
  const apply = useCallback((body: PageSearchCounts, titleCounts: boolean, current?: number) => {
    const { editor: activeEditor, root: activeRoot } = latest.current;
    const shown = shownCounts(body, titleCounts);
    const next = { ...shown, current: current ?? shown.current };
    const bodyIndex = bodyIndexOf(next.current, titleCounts);
    // Unless the title is current when nothing in the body is, the plugin makes the first body
    // match active itself after an edit that leaves none (an undo of a replace-all): one change, not two.
    const firstWhenNone = !titleCounts;
    if (activeEditor && (bodyIndex !== body.activeIndex || firstWhenNone !== pageSearchActivatesFirst(activeEditor))) {
      activatePageSearchMatch(activeEditor, bodyIndex, firstWhenNone);
    }
    markTitle(activeRoot, next);
    // Typing in the body with a query active gives the same counts, key after key: no render then.
    const applied = appliedCounts.current;
    if (applied.total !== next.total || applied.current !== next.current || applied.titleCounts !== next.titleCounts) {
      appliedCounts.current = next;
      setCounts(next);
    }
    setBodyTotal(body.total);
    return appliedCounts.current;
  }, []);

  const clearAll = useCallback(() => {
    const { editor: activeEditor, root: activeRoot } = latest.current;
    if (activeEditor && !activeEditor.isDestroyed) clearPageSearch(activeEditor);
    markTitle(activeRoot, NO_COUNTS);
    appliedCounts.current = NO_COUNTS;
    setCounts(NO_COUNTS);
    setBodyTotal(0);
  }, []);

  /** Searches the editor for `query` with the bar as last rendered (unless the plugin holds it already) and shows the counts. */
  const search = useCallback(
    (query: string) => {
      const { editor: activeEditor, open: isOpen, replaceMode: replacing, title: activeTitle } = latest.current;
      if (!activeEditor || activeEditor.isDestroyed || !isOpen || !query) {
        clearAll();
        return;
      }
      let body: PageSearchCounts;
      const titleCounts = titleCountsAsMatch(activeTitle, query, replacing);
      if (getPageSearchQuery(activeEditor) === query) {
        body = getPageSearchState(activeEditor);
      } else {
        const from = seed.current?.editor === activeEditor && seed.current.query === query ? seed.current : null;
        // Without a matching seed the first match is current, unless the title is: it is made active in the same change.
        body = setPageSearchQuery(activeEditor, query, from ? { from: from.from, to: from.to } : null, !titleCounts);
      }
      apply(body, titleCounts);
    },
    [apply, clearAll],
  );

  // Whenever the editor, the query, the open state, the mode or the title change.
  useEffect(() => {
    setReplaced(null);
    search(query);
  }, [editor, query, open, replaceMode, title, search]);

  // After each editor update the counts follow the plugin.
  useEffect(() => {
    if (!editor) return;
    const follow = () => {
      const current = latest.current;
      if (!current.open || !current.query || editor.isDestroyed) return;
      if (getPageSearchQuery(editor) !== current.query) return;
      apply(getPageSearchState(editor), titleCountsAsMatch(current.title, current.query, current.replaceMode));
    };
    editor.on('update', follow);
    return () => {
      editor.off('update', follow);
    };
  }, [editor, apply]);

  // While the bar is open, the document's searchable text is built in idle time.
  useEffect(() => {
    if (!open || !editor || editor.isDestroyed) return;
    return keepPageSearchPrepared(editor);
  }, [editor, open]);

  // Closing on unmount clears the search and the title marks.
  useEffect(() => clearAll, [clearAll]);

  useEffect(() => {
    if (!selectQueryRequest) return;
    queryField.current?.focus();
    queryField.current?.select();
  }, [selectQueryRequest]);

  const openBar = useCallback((mode: FindMode) => {
    const current = latest.current;
    if (!isShown(current.root)) return;
    if (!current.open && current.editor && !current.editor.isDestroyed) {
      const fromSelection = selectionSeed(current.editor);
      if (fromSelection) {
        seed.current = fromSelection;
        setQuery(fromSelection.query);
      }
    }
    setOpen(true);
    setReplaceMode(mode === 'replace');
    setReplaced(null);
    setSelectQueryRequest((value) => value + 1);
  }, []);

  const close = useCallback(() => {
    setOpen(false);
    latest.current.editor?.commands.focus();
  }, []);

  useImperativeHandle(ref, () => ({ open: openBar }), [openBar]);

  // Window shortcuts, in the capture phase so the page answers them before the native menu.
  useEffect(() => {
    const onKeyDown = (event: globalThis.KeyboardEvent) => {
      const current = latest.current;
      if (!isShown(current.root)) return;
      const find = isFindShortcut(event);
      if (find || isReplaceShortcut(event)) {
        event.preventDefault();
        event.stopPropagation();
        if (!hasOpenModal()) openBar(find ? 'find' : 'replace');
        return;
      }
      if (event.key === 'Escape' && current.open && !hasOpenModal()) {
        const target = event.target as Node | null;
        const inside = target && (current.root?.contains(target) || current.editor?.view.dom.contains(target));
        if (inside) {
          event.preventDefault();
          close();
        }
      }
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [hasOpenModal, openBar, close]);

  const scrollToCurrent = (shown: ShownCounts) => {
    requestAnimationFrame(() => {
      const target =
        shown.titleCounts && shown.current === 0
          ? root?.querySelector(`.${TITLE_CLASS}`)
          : editor && !editor.isDestroyed
            ? editor.view.dom.querySelector(`.${CURRENT_MATCH_CLASS}`)
            : null;
      target?.scrollIntoView({ block: 'center', behavior: 'smooth' });
    });
  };

  const step = (direction: 1 | -1) => {
    const applied = appliedCounts.current;
    if (!editor || applied.total <= 0) return;
    const next = wrapMatchIndex(applied.current, applied.total, direction);
    const shown = apply(getPageSearchState(editor), applied.titleCounts, next);
    scrollToCurrent(shown);
    queryField.current?.focus();
  };

  const replace = (all: boolean) => {
    if (!editor) return;
    const answer = replacePageSearchMatches(editor, replacement, all);
    const shown = apply(answer, titleCountsAsMatch(title, query, replaceMode));
    setReplaced(answer.replaced);
    if (!all && answer.replaced > 0) scrollToCurrent(shown);
    replacementField.current?.focus();
  };

  const composing = (event: KeyboardEvent) => event.nativeEvent.isComposing || event.keyCode === 229;

  if (!open) {
    return (
      <IconButton label={texts.find} tooltip={texts.find + texts.shortcutHint} onPress={() => openBar('find')} icon={Search} />
    );
  }

  const counter = counts.total > 0 ? formatText(texts.counter, { current: counts.current + 1, total: counts.total }) : query ? texts.noResults : '';
  const canReplace = bodyTotal > 0 && Boolean(editor?.isEditable);
  const fieldClass =
    'h-7 w-44 rounded-md border border-neutral-200 bg-white px-2 text-sm outline-none focus:border-sky-500 dark:border-neutral-700 dark:bg-neutral-900';

  return (
    <div className="vt-find-bar flex flex-col gap-1" role="search" aria-label={replaceMode ? texts.findAndReplace : texts.find}>
      <div className="flex items-center gap-1">
        <IconButton label={texts.findAndReplace} pressed={replaceMode} onPress={() => setReplaceMode((value) => !value)} icon={Replace} />
        <input
          ref={queryField}
          type="search"
          value={query}
          placeholder={texts.query}
          aria-label={texts.query}
          className={fieldClass}
          onChange={(event) => {
            // Searching here rather than after the render shows the new counts in the same render.
            setQuery(event.target.value);
            search(event.target.value);
          }}
          onKeyDown={(event) => {
            if (event.key !== 'Enter' || composing(event)) return;
            event.preventDefault();
            step(event.shiftKey ? -1 : 1);
          }}
        />
        <span className="min-w-[4.5rem] text-center text-xs tabular-nums text-neutral-500" aria-live="polite" data-testid="find-counter">
          {counter}
        </span>
        <IconButton label={texts.previous} disabled={counts.total === 0} onPress={() => step(-1)} icon={ChevronUp} />
        <IconButton label={texts.next} disabled={counts.total === 0} onPress={() => step(1)} icon={ChevronDown} />
        <IconButton label={texts.close} onPress={close} icon={X} />
      </div>
      {replaceMode && (
        <div className="flex flex-col gap-0.5">
          <div className="flex items-center gap-1">
            <input
              ref={replacementField}
              type="text"
              value={replacement}
              placeholder={texts.replacement}
              aria-label={texts.replacement}
              className={fieldClass}
              onChange={(event) => {
                setReplacement(event.target.value);
                setReplaced(null);
              }}
              onKeyDown={(event) => {
                if (event.key !== 'Enter' || composing(event)) return;
                event.preventDefault();
                if (canReplace) replace(event.metaKey || event.ctrlKey);
              }}
            />
            <button type="button" disabled={!canReplace} onClick={() => replace(false)} className="rounded-md px-2 py-1 text-xs hover:bg-neutral-100 disabled:opacity-40 dark:hover:bg-neutral-800">
              {texts.replace}
            </button>
            <button type="button" disabled={!canReplace} onClick={() => replace(true)} className="rounded-md px-2 py-1 text-xs hover:bg-neutral-100 disabled:opacity-40 dark:hover:bg-neutral-800">
              {texts.replaceAll}
            </button>
          </div>
          <p className="text-xs text-neutral-500">{replaced === null ? texts.replaceHint : formatText(texts.replaced, { count: replaced })}</p>
        </div>
      )}
    </div>
  );
}
