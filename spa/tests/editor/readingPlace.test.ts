import { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createEditorExtensions } from '../../src/editor/extensions';
import { EDITOR_SCROLL_CLASS, ReadingPlace } from '../../src/editor/document/readingPlace';
import { setMarkdown } from '../../src/editor/markdown/bridge';
import { surfaceServices } from './surfaceHarness';

const BLOCK_HEIGHT = 20;

/**
 * The engine's layout, stood in for: every top-level block is BLOCK_HEIGHT tall and
 * stacked from the scrolling area's top, which sits at 0 in the viewport.
 */
function laidOutEditor(paragraphs: number): { editor: Editor; scroller: HTMLElement } {
  const scroller = document.createElement('div');
  scroller.className = EDITOR_SCROLL_CLASS;
  const element = document.createElement('div');
  scroller.append(element);
  document.body.append(scroller);
  const editor = new Editor({ element, extensions: [...createEditorExtensions('', surfaceServices()), ReadingPlace] });
  setMarkdown(editor, Array.from({ length: paragraphs }, (_, n) => `Paragraph ${n}`).join('\n\n'));
  const rect = (top: number) => ({ top, bottom: top + BLOCK_HEIGHT, left: 0, right: 600, width: 600, height: BLOCK_HEIGHT, x: 0, y: top }) as DOMRect;
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    const index = Array.prototype.indexOf.call(editor.view.dom.children, this);
    return rect(index < 0 ? 0 : index * BLOCK_HEIGHT - scroller.scrollTop);
  });
  scroller.scrollTop = 10 * BLOCK_HEIGHT + 5;
  return { editor, scroller };
}

// The desktop shell's engine has no native scroll anchoring: its styles lack overflowAnchor.
const nativeAnchoring = Object.getOwnPropertyDescriptor(CSSStyleDeclaration.prototype, 'overflowAnchor');
beforeEach(() => {
  Object.defineProperty(CSSStyleDeclaration.prototype, 'overflowAnchor', { get: () => undefined, configurable: true });
});

afterEach(() => {
  if (nativeAnchoring) Object.defineProperty(CSSStyleDeclaration.prototype, 'overflowAnchor', nativeAnchoring);
  else delete (CSSStyleDeclaration.prototype as unknown as Record<string, unknown>).overflowAnchor;
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

describe('ReadingPlace', () => {
  it.each([
    ['a block added above the view pushes the place down', (editor: Editor) => editor.commands.insertContentAt(0, '<p>New</p>'), 11 * BLOCK_HEIGHT + 5],
    ['a block removed above the view pulls it up', (editor: Editor) => editor.commands.deleteRange({ from: 0, to: editor.state.doc.child(0).nodeSize }), 9 * BLOCK_HEIGHT + 5],
    ['a change below the view leaves it', (editor: Editor) => editor.commands.insertContentAt(editor.state.doc.content.size, '<p>End</p>'), 10 * BLOCK_HEIGHT + 5],
  ])('%s', (_name, change, scrollTop) => {
    const { editor, scroller } = laidOutEditor(40);
    change(editor);
    expect(scroller.scrollTop).toBe(scrollTop);
    editor.destroy();
  });

  it('leaves the scrolling to a change that scrolls to the selection, and never probes the page with hit tests', () => {
    const { editor, scroller } = laidOutEditor(40);
    const probe = vi.fn(() => null);
    document.elementFromPoint = probe;
    editor.view.dispatch(editor.state.tr.insert(0, editor.schema.nodes.paragraph.create()).scrollIntoView());
    expect(scroller.scrollTop).toBe(10 * BLOCK_HEIGHT + 5);
    editor.commands.insertContentAt(0, '<p>New</p>');
    expect(probe).not.toHaveBeenCalled();
    editor.destroy();
  });
});
