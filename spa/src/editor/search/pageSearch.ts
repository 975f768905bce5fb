import { Extension, type Editor } from '@tiptap/core';
import { closeHistory } from '@tiptap/pm/history';
import { Fragment, Slice, type Mark, type Node as ProseMirrorNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { ReplaceStep } from '@tiptap/pm/transform';
import type { EditorView } from '@tiptap/pm/view';
import { whenIdle } from '../idle';
import { WELL_FORMED_TABLES_META } from '../tables/changedTableFixing';
import { BatchReplaceStep, MAX_BATCH_REPLACEMENTS, locateInTextBlocks, type TextBlockPlace } from './batchReplaceStep';
import type { TextMatch } from './findTextMatches';
import { blocksNearScreen, spanCovers } from './nearScreenBlocks';
import {
  applyPageSearchTransaction,
  carrySearchText,
  clearedPageSearchState,
  prepareSearchText,
  textBlocksOf,
  type PageSearchMessage,
  type PageSearchState,
} from './pageSearchState';

export const pageSearchKey = new PluginKey<PageSearchState>('vantrelPageSearch');

/** The link extension's meta that keeps automatic link detection off a transaction. */
const PREVENT_AUTOLINK = 'preventAutolink';

/**
 * Highlights are drawn this many screen heights above and below what is seen, and redrawn once
 * scrolling brings the seen part within half that distance of their edge.
 */
const DRAWN_SCREENS = 1;
const KEPT_SCREENS = 0.5;

/**
 * Keeps the drawn highlights around what is seen as the view scrolls, resizes or changes: a
 * query with thousands of matches then costs the page only the few on screen.
 */
class NearScreenHighlights {
  private frame = false;
  private destroyed = false;
  private readonly win: Window;

  constructor(private readonly view: EditorView) {
    this.win = view.dom.ownerDocument.defaultView ?? window;
    this.win.addEventListener('scroll', this.schedule, { capture: true, passive: true });
    this.win.addEventListener('resize', this.schedule, { passive: true });
  }

  update(view: EditorView, previous: EditorState) {
    if (view.state.doc !== previous.doc || pageSearchKey.getState(view.state) !== pageSearchKey.getState(previous)) this.schedule();
  }

  destroy() {
    this.destroyed = true;
    this.win.removeEventListener('scroll', this.schedule, { capture: true });
    this.win.removeEventListener('resize', this.schedule);
  }

  private readonly schedule = () => {
    if (this.frame || !pageSearchKey.getState(this.view.state)?.query) return;
    this.frame = true;
    this.win.requestAnimationFrame(this.follow);
  };

  private readonly follow = () => {
    this.frame = false;
    const { view } = this;
    const state = pageSearchKey.getState(view.state);
    if (this.destroyed || !state?.query || view.composing) return;
    const seen = blocksNearScreen(view, KEPT_SCREENS);
    if (!seen || (state.nearScreen && spanCovers(state.nearScreen, seen))) return;
    const message: PageSearchMessage = { type: 'nearScreen', nearScreen: blocksNearScreen(view, DRAWN_SCREENS) };
    view.dispatch(view.state.tr.setMeta(pageSearchKey, message).setMeta('addToHistory', false));
  };
}

export interface PageSearchCounts {
  total: number;
  activeIndex: number;
}

export interface PageSearchReplaceResult extends PageSearchCounts {
  replaced: number;
}

export const PageSearch = Extension.create({
  name: 'pageSearch',

  addProseMirrorPlugins() {
    return [
      new Plugin<PageSearchState>({
        key: pageSearchKey,
        state: {
          init: () => clearedPageSearchState(),
          apply: (tr, previous) => applyPageSearchTransaction(tr, previous, tr.getMeta(pageSearchKey) as PageSearchMessage | undefined),
        },
        props: {
          decorations: (state) => pageSearchKey.getState(state)?.decorations,
        },
        view: (view) => new NearScreenHighlights(view),
        // Text put in by replacing (or by undoing a replace) is the user's own, never a link guess.
        filterTransaction: (tr) => {
          if (tr.steps.some((step) => step instanceof BatchReplaceStep)) tr.setMeta(PREVENT_AUTOLINK, true);
          return true;
        },
      }),
    ];
  },
});

function searchState(editor: Editor): PageSearchState | undefined {
  return editor.isDestroyed ? undefined : pageSearchKey.getState(editor.state);
}

export function getPageSearchState(editor: Editor): PageSearchCounts {
  const state = searchState(editor);
  return state ? { total: state.total, activeIndex: state.activeIndex } : { total: 0, activeIndex: -1 };
}

/** The query the plugin currently holds ('' when none). */
export function getPageSearchQuery(editor: Editor): string {
  return searchState(editor)?.query ?? '';
}

function send(editor: Editor, message: PageSearchMessage): PageSearchCounts {
  if (editor.isDestroyed || !pageSearchKey.getState(editor.state)) return getPageSearchState(editor);
  editor.view.dispatch(editor.state.tr.setMeta(pageSearchKey, message));
  return getPageSearchState(editor);
}

const nearScreen = (editor: Editor) => blocksNearScreen(editor.view, DRAWN_SCREENS);

/**
 * The blocks near the screen for a new query: while a query is set they are kept up to date as
 * the view scrolls or changes (undefined keeps them), so a key typed into the query field does
 * not make the page lay out what the field's own change left undone, only to measure them.
 */
const nearScreenForQuery = (editor: Editor) => {
  const state = searchState(editor);
  return state?.query && state.nearScreen ? undefined : nearScreen(editor);
};

/**
 * Searches for `query`; the active match is the one equal to `initial`, else none, or the first
 * when `firstWhenNoInitial` is set: a caller that goes on to activate the first match then does
 * it in the same change, and the view is redrawn once rather than twice. That holds for later
 * edits too (an undo that brings matches back): with it set, an edit that leaves no match
 * active makes the first one active.
 */
export function setPageSearchQuery(editor: Editor, query: string, initial?: TextMatch | null, firstWhenNoInitial = false): PageSearchCounts {
  if (editor.isDestroyed) return getPageSearchState(editor);
  return send(editor, { type: 'query', query, initial: initial ?? null, nearScreen: nearScreenForQuery(editor), firstWhenNoInitial });
}

/** Makes a match active; `firstWhenNone`, when given, says whether edits that leave none active make the first one active. */
export function activatePageSearchMatch(editor: Editor, index: number, firstWhenNone?: boolean): PageSearchCounts {
  if (editor.isDestroyed) return getPageSearchState(editor);
  return send(editor, { type: 'activate', index, nearScreen: nearScreen(editor), firstWhenNone });
}

/** Whether edits that leave no match active make the first one active (see `setPageSearchQuery`). */
export function pageSearchActivatesFirst(editor: Editor): boolean {
  return searchState(editor)?.firstWhenNone ?? false;
}

export function clearPageSearch(editor: Editor): void {
  const state = searchState(editor);
  if (state && (state.query || state.total > 0)) send(editor, { type: 'clear' });
}

/** Idle work is done by this long after it was asked for, however busy the page. */
const IDLE_TIMEOUT_MS = 200;
/** An edit's search text is put together once typing has paused this long. */
const TYPING_PAUSE_MS = 500;

/**
 * Keeps the searchable text of the editor's document built in idle time, now and after each
 * change, so that a key typed into the query field only searches; returns what stops it.
 */
export function keepPageSearchPrepared(editor: Editor): () => void {
  let cancel: (() => void) | null = null;
  const prepare = () => {
    cancel = null;
    if (!editor.isDestroyed) prepareSearchText(editor.state.doc);
  };
  const schedule = (pause: number) => {
    cancel?.();
    if (pause === 0) {
      cancel = whenIdle(prepare, IDLE_TIMEOUT_MS);
      return;
    }
    const timer = setTimeout(() => (cancel = whenIdle(prepare, IDLE_TIMEOUT_MS)), pause);
    cancel = () => clearTimeout(timer);
  };
  // Most changes (typing, a replace-all) carry the text over, which costs far less than building
  // it again; typing carries it only once asked, so each key leaves it to the pause after it.
  const follow = ({ transaction }: { transaction: Transaction }) => schedule(carrySearchText(transaction) ? TYPING_PAUSE_MS : 0);
  schedule(0);
  editor.on('update', follow);
  return () => {
    cancel?.();
    editor.off('update', follow);
  };
}

/**
 * The marks that every text node of a range carries, or null when the range already reads
 * `replacement`; `node` holds the range, its content starting at `start`. Most matches lie in
 * one text node, read directly, and a match of another length than the replacement is not read.
 */
function replacedMarks(node: ProseMirrorNode, start: number, from: number, to: number, replacement: string): readonly Mark[] | null {
  const sameLength = to - from === replacement.length;
  const { node: child, offset } = node.childAfter(from - start);
  if (child?.isText && to - start <= offset + child.nodeSize) {
    return sameLength && child.text!.startsWith(replacement, from - start - offset) ? null : child.marks;
  }
  if (sameLength && node.textBetween(from - start, to - start) === replacement) return null;
  let common: readonly Mark[] | null = null;
  node.nodesBetween(from - start, to - start, (inner) => {
    if (!inner.isText) return true;
    common = common === null ? inner.marks : common.filter((mark) => mark.isInSet(inner.marks));
    return false;
  });
  return common ?? [];
}

function replacementTargets({ matches, activeIndex }: PageSearchState, all: boolean): TextMatch[] {
  if (!all) return [matches.at(activeIndex >= 0 ? activeIndex : 0)];
  const targets: TextMatch[] = [];
  let previousEnd = -1;
  for (let index = 0; index < matches.length; index++) {
    if (matches.from(index) < previousEnd) continue;
    const target = matches.at(index);
    targets.push(target);
    previousEnd = target.to;
  }
  return targets;
}

/** Replaces the active match, or every match, as one undoable change. */
export function replacePageSearchMatches(editor: Editor, replacement: string, all: boolean): PageSearchReplaceResult {
  const state = searchState(editor);
  if (!state || !editor.isEditable || !state.query || state.total === 0) return { ...getPageSearchState(editor), replaced: 0 };
  const { doc, schema } = editor.state;
  const targets = replacementTargets(state, all);
  // Matches lie in text blocks: the search text lists them, else one walk finds them, which keeps thousands of targets linear.
  const places = textBlocksOf(doc, targets) ?? locateInTextBlocks(doc, targets);
  const steps: ReplaceStep[] = [];
  const stepPlaces: TextBlockPlace[] = [];
  // Most targets carry the same marks: their replacements share one slice.
  const slices = new Map<readonly Mark[], Slice>();
  targets.forEach((target, index) => {
    const place = places?.[index] ?? { block: doc, start: 0 };
    const { block, start } = place;
    const marks = replacedMarks(block, start, target.from, target.to, replacement);
    if (!marks) return;
    let slice = Slice.empty;
    if (replacement) {
      const shared = slices.get(marks);
      slice = shared ?? new Slice(Fragment.from(schema.text(replacement, marks)), 0, 0);
      if (!shared) slices.set(marks, slice);
    }
    steps.push(new ReplaceStep(target.from, target.to, slice));
    stepPlaces.push(place);
  });
  const tr = editor.state.tr;
  // The last group goes first so that the earlier groups' positions still hold; it alone meets
  // the document the targets were found in.
  for (let end = steps.length; end > 0; end -= MAX_BATCH_REPLACEMENTS) {
    const start = Math.max(0, end - MAX_BATCH_REPLACEMENTS);
    tr.step(BatchReplaceStep.located(steps.slice(start, end), doc, places && stepPlaces.slice(start, end)));
  }
  const next = all ? 0 : targets[0].from + replacement.length;
  tr.setMeta(pageSearchKey, { type: 'replaced', next, nearScreen: nearScreen(editor) } satisfies PageSearchMessage).setMeta(PREVENT_AUTOLINK, true);
  // Text put in place of text inside text blocks leaves every table's rows and cells as they were.
  tr.setMeta(WELL_FORMED_TABLES_META, true);
  if (tr.docChanged) {
    editor.view.dispatch(closeHistory(tr));
    // An empty transaction closes the group, so the next typing is undone on its own.
    editor.view.dispatch(closeHistory(editor.state.tr));
  } else {
    editor.view.dispatch(tr);
  }
  return { ...getPageSearchState(editor), replaced: targets.length };
}
