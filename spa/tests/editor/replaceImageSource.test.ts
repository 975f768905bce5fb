import { undoDepth } from '@tiptap/pm/history';
import type { Transaction } from '@tiptap/pm/state';
import { describe, expect, it } from 'vitest';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import { DESKTOP_IMAGE_MAPPING_META, replaceImageSource } from '../../src/editor/paste/replaceImageSource';
import { select, surfaceEditor } from './surfaceHarness';

describe('replaceImageSource', () => {
  it('swaps every matching image in one unrecorded transaction and keeps the selection', () => {
    const editor = surfaceEditor('![a](local-1)\n\ntext here\n\n![b](other)\n\n![c](local-1)');
    select(editor, 4, 8);
    const seen: Transaction[] = [];
    editor.on('transaction', ({ transaction }) => seen.push(transaction));
    const depth = undoDepth(editor.state);

    expect(replaceImageSource(editor, 'local-1', 'https://img.test/u/a/0123abcd.png')).toBe(true);
    expect(getMarkdown(editor)).toBe(
      '![a](https://img.test/u/a/0123abcd.png)\n\ntext here\n\n![b](other)\n\n![c](https://img.test/u/a/0123abcd.png)',
    );
    expect(seen).toHaveLength(1);
    expect(seen[0].getMeta(DESKTOP_IMAGE_MAPPING_META)).toBe(true);
    expect([editor.state.selection.from, editor.state.selection.to]).toEqual([4, 8]);
    expect(undoDepth(editor.state)).toBe(depth);

    expect(replaceImageSource(editor, 'missing', 'x')).toBe(false);
    expect(seen).toHaveLength(1);
    editor.destroy();
  });
});
