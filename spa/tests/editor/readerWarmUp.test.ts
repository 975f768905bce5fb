import { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createEditorExtensions } from '../../src/editor/extensions';
import { setMarkdown } from '../../src/editor/markdown/bridge';
import { MarkdownDocumentBuilder } from '../../src/editor/markdown/documentBuilder';
import { warmUpMarkdownReading } from '../../src/editor/markdown/readerWarmUp';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('warming the Markdown reader up', () => {
  it('reads its sample in idle moments, a slice at a time, until a body is read for real', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestIdleCallback', 'cancelIdleCallback'] });
    const reads = vi.spyOn(MarkdownDocumentBuilder.prototype, 'parse');
    const editor = new Editor({ extensions: createEditorExtensions('') });
    warmUpMarkdownReading(editor.schema);
    warmUpMarkdownReading(editor.schema);
    expect(reads).not.toHaveBeenCalled();

    vi.advanceTimersToNextTimer();
    vi.advanceTimersToNextTimer();
    expect(reads).toHaveBeenCalledTimes(2);
    // Every construct of the sample is read into the editor's schema.
    const types = new Set<string>();
    reads.mock.results[1].value.descendants((node: { type: { name: string } }) => void types.add(node.type.name));
    expect([...types].sort()).toEqual(
      ['blockMath', 'blockquote', 'bulletList', 'codeBlock', 'hardBreak', 'heading', 'horizontalRule', 'image', 'inlineMath', 'listItem', 'orderedList', 'paragraph', 'table', 'tableCell', 'tableHeader', 'tableRow', 'taskItem', 'taskList', 'text'].sort(),
    );

    setMarkdown(editor, '# Body');
    vi.runAllTimers();
    expect(reads).toHaveBeenCalledTimes(3);
    editor.destroy();
  });
});
