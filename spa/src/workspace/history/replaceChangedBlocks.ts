import type { Editor } from '@tiptap/core';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { EditorState, type Plugin, type Transaction } from '@tiptap/pm/state';
import type { Mapping } from '@tiptap/pm/transform';
import { codecOf, VERSION_FROM_ELSEWHERE_META } from '../../editor/markdown/bridge';
import { editScript } from './lineDiff';

// Putting a version made elsewhere into the open editor by replacing only the
// top-level blocks that differ. Building a new editor for it lays out and draws
// the whole document again; here the blocks that stayed keep their elements,
// and the reader's place with them. As after a fresh load, nothing before the
// new version can be undone and the change is not an edit of this page.

function blocksOf(doc: ProseMirrorNode): ProseMirrorNode[] {
  const blocks: ProseMirrorNode[] = [];
  doc.forEach((block) => blocks.push(block));
  return blocks;
}

/** Blocks are aligned by kind and text; blocks paired that way are then compared in full. */
const alignmentKey = (block: ProseMirrorNode) => `${block.type.name}\u0000${block.textContent}`;

interface Change {
  oldFrom: number;
  oldTo: number;
  newFrom: number;
  newTo: number;
}

/** The runs of blocks, by index, that differ between the two documents. */
export function changedBlockRanges(before: ProseMirrorNode[], after: ProseMirrorNode[]): Change[] {
  const changes: Change[] = [];
  const add = (oldFrom: number, oldTo: number, newFrom: number, newTo: number) => {
    const last = changes[changes.length - 1];
    if (last && last.oldTo === oldFrom && last.newTo === newFrom) {
      last.oldTo = oldTo;
      last.newTo = newTo;
    } else changes.push({ oldFrom, oldTo, newFrom, newTo });
  };
  let oldAt = 0;
  let newAt = 0;
  for (const run of editScript(before.map(alignmentKey), after.map(alignmentKey)).runs) {
    if (run.kind === 'equal') {
      for (let i = 0; i < run.count; i += 1) {
        const o = run.oldStart + i;
        const n = run.newStart + i;
        // Same kind and text, other marks or attributes.
        if (!before[o].eq(after[n])) add(o, o + 1, n, n + 1);
      }
      oldAt = run.oldStart + run.count;
      newAt = run.newStart + run.count;
    } else if (run.kind === 'remove') {
      add(run.oldStart, run.oldStart + run.count, newAt, newAt);
      oldAt = run.oldStart + run.count;
    } else {
      add(oldAt, oldAt, run.newStart, run.newStart + run.count);
      newAt = run.newStart + run.count;
    }
  }
  return changes;
}

/** Drops the undo history, as a freshly loaded editor has none. */
function forgetHistory(tr: Transaction, state: EditorState): void {
  const history = state.plugins.find((plugin) => (plugin as Plugin & { key: string }).key === 'history$');
  if (!history) return;
  const empty = history.getState(EditorState.create({ schema: state.schema, plugins: [history] })) as unknown;
  tr.setMeta(history, { historyState: empty, redo: false });
}

/**
 * Puts the Markdown body into the editor, replacing only the blocks that changed. Answers how positions of the
 * document before map into the new one: blocks that changed length move the ones after them.
 */
export function replaceChangedBlocks(editor: Editor, markdown: string): Mapping {
  const { state } = editor;
  const before = blocksOf(state.doc);
  const after = blocksOf(codecOf(editor).parse(markdown));
  const starts: number[] = [];
  let position = 0;
  for (const block of before) {
    starts.push(position);
    position += block.nodeSize;
  }
  starts.push(position);
  const tr = state.tr;
  // From the end, so that the positions of earlier blocks still hold.
  for (const change of changedBlockRanges(before, after).reverse()) {
    tr.replaceWith(starts[change.oldFrom], starts[change.oldTo], after.slice(change.newFrom, change.newTo));
  }
  tr.setMeta('addToHistory', false).setMeta(VERSION_FROM_ELSEWHERE_META, true);
  forgetHistory(tr, state);
  editor.view.dispatch(tr);
  return tr.mapping;
}
