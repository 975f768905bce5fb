import { Editor } from '@tiptap/core';
import { DOMParser, Slice } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';
import { afterEach, describe, expect, it } from 'vitest';
import { createEditorExtensions } from '../../src/editor/extensions';
import { getMarkdown, setMarkdown } from '../../src/editor/markdown/bridge';
import { codec } from './markdownCodec';

describe('editor schema', () => {
  it('has the dialect nodes and marks with their defaults', () => {
    const { nodes, marks } = codec.schema;
    const defaults = (name: string) =>
      Object.fromEntries(Object.entries(nodes[name].spec.attrs ?? {}).map(([key, spec]) => [key, (spec as { default?: unknown }).default]));
    expect(Object.keys(marks).sort()).toEqual(['bold', 'code', 'italic', 'link', 'strike', 'underline']);
    expect(defaults('bulletList')).toEqual({ tight: true });
    expect(defaults('orderedList')).toMatchObject({ start: 1, tight: true });
    expect(defaults('codeBlock')).toEqual({ language: 'plaintext' });
    expect(defaults('taskItem')).toEqual({ checked: false });
    expect(defaults('image')).toEqual({ src: null, alt: null, title: null, width: null, height: null, linkHref: null, linkTitle: null });
    expect(defaults('tableCell')).toEqual({ colspan: 1, rowspan: 1, colwidth: null, align: null });
    expect(defaults('tableHeader')).toEqual({ colspan: 1, rowspan: 1, colwidth: null, align: null });
    expect(defaults('inlineMath')).toEqual({ latex: '' });
    expect(defaults('blockMath')).toEqual({ latex: '' });
    expect(nodes.image.isBlock && nodes.image.spec.draggable).toBe(true);
    expect(nodes.inlineMath.isInline && nodes.inlineMath.spec.atom && nodes.blockMath.spec.atom).toBe(true);
  });
});

describe('pasted table HTML', () => {
  it('takes column widths from the cells or from the column group', () => {
    const element = document.createElement('div');
    element.innerHTML =
      '<table><colgroup><col width="150"><col></colgroup><tr><td>a</td><td colwidth="220">b</td></tr></table>';
    const row = DOMParser.fromSchema(codec.schema).parse(element).firstChild!.firstChild!;
    expect([row.child(0).attrs.colwidth, row.child(1).attrs.colwidth]).toEqual([[150], [220]]);
  });
});

describe('Markdown bridge in an editor', () => {
  let editor: Editor | null = null;
  afterEach(() => editor?.destroy());

  function open(markdown: string): Editor {
    editor = new Editor({ extensions: createEditorExtensions('Write…') });
    setMarkdown(editor, markdown);
    return editor;
  }

  it('loads without reporting a change and writes the stored form', () => {
    editor = new Editor({ extensions: createEditorExtensions('Write…') });
    let updates = 0;
    editor.on('update', () => updates++);
    setMarkdown(editor, '* a\n* b\n\n__c__');
    expect(updates).toBe(0);
    expect(getMarkdown(editor)).toBe('- a\n- b\n\n**c**');
  });

  it('copies a selection as Markdown text', () => {
    const current = open('plain **bold** end\n\n- item');
    const { view } = current;
    const copy = (from: number, to: number) => {
      const slice = view.state.doc.slice(from, to);
      let text = '';
      view.someProp('clipboardTextSerializer', (serialize) => {
        text = serialize(slice, view);
        return true;
      });
      return text;
    };
    expect(copy(7, 11)).toBe('**bold**');
    const listStart = view.state.doc.firstChild!.nodeSize;
    expect(copy(listStart, view.state.doc.content.size)).toBe('- item');
  });

  it('reads pasted text as Markdown, merging a single paragraph into the current one', () => {
    const current = open('start');
    const { view } = current;
    const paste = (text: string, plain: boolean) => {
      let slice: Slice | null | undefined = null;
      view.someProp('clipboardTextParser', (parse) => {
        slice = parse(text, view.state.selection.$from, plain, view);
        return slice ?? undefined;
      });
      return slice as Slice | null | undefined;
    };
    view.dispatch(view.state.tr.setSelection(TextSelection.atEnd(view.state.doc)));
    view.dispatch(view.state.tr.replaceSelection(paste('x **b**', false)!));
    expect(getMarkdown(current)).toBe('startx **b**');
    view.dispatch(view.state.tr.replaceSelection(paste('\n\n# T\n\n- x', false)!));
    expect(getMarkdown(current)).toBe('startx **b**\n\n# T\n\n- x');
    expect(paste('**literal**', true)).toBeUndefined();
  });
});

describe('undo after opening a document', () => {
  it('keeps the loaded body and reports nothing, with the real undo keys', async () => {
    const { pressKey, surfaceEditor, typeText } = await import('./surfaceHarness');
    const editor = surfaceEditor('# Title\n\nbody text');
    let updates = 0;
    editor.on('update', () => updates++);
    for (const [key, shift] of [['z', false], ['z', true], ['y', false]] as const) pressKey(editor, key, { mod: true, shift });
    expect(getMarkdown(editor)).toBe('# Title\n\nbody text');
    expect(updates).toBe(0);
    // Edits made after the load are undone back to the loaded body, not past it.
    editor.commands.focus('end');
    typeText(editor, '!');
    expect(pressKey(editor, 'z', { mod: true })).toBe(true);
    pressKey(editor, 'z', { mod: true });
    expect(getMarkdown(editor)).toBe('# Title\n\nbody text');
    editor.destroy();
  });
});
