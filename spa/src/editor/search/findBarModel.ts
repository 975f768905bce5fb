import type { Editor } from '@tiptap/core';
import { findTextMatches } from './findTextMatches';
import type { PageSearchCounts } from './pageSearch';

export const MAX_SEED_LENGTH = 500;

export interface ShownCounts {
  /** Body matches plus the title when it counts. */
  total: number;
  /** Index over title and body together; -1 for none. */
  current: number;
  titleCounts: boolean;
}

/** In find mode a title holding the query counts as a match in front of the body's. */
export function titleCountsAsMatch(title: string, query: string, replaceMode: boolean): boolean {
  return !replaceMode && findTextMatches(title, query, 1).length > 0;
}

export function shownCounts(body: PageSearchCounts, titleCounts: boolean): ShownCounts {
  const offset = titleCounts ? 1 : 0;
  const total = body.total + offset;
  const current = body.activeIndex >= 0 ? body.activeIndex + offset : total > 0 ? 0 : -1;
  return { total, current, titleCounts };
}

/** The body match a shown index stands for; -1 for the title or none. */
export function bodyIndexOf(current: number, titleCounts: boolean): number {
  return current < 0 ? -1 : current - (titleCounts ? 1 : 0);
}

export interface SelectionSeed {
  editor: Editor;
  query: string;
  from: number;
  to: number;
}

/** A selection that can seed the query: one line of plain text, at most 500 characters. */
export function selectionSeed(editor: Editor): SelectionSeed | null {
  const { from, to, empty } = editor.state.selection;
  if (empty) return null;
  const text = editor.state.doc.textBetween(from, to, '\n');
  if (text.includes('\n') || text.length !== to - from || text.length > MAX_SEED_LENGTH) return null;
  return { editor, query: text, from, to };
}
