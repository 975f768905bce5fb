import { describe, expect, it } from 'vitest';
import { characterCount } from '../../src/editor/document/DocumentEditor';
import { surfaceEditor } from './surfaceHarness';

describe('the character count', () => {
  it('equals the text length and follows an edit', () => {
    const editor = surfaceEditor('# Title\n\nOne **two** three\n\n- item\n\n```\ncode\n```');
    expect(characterCount(editor.state.doc)).toBe(editor.state.doc.textContent.length);
    editor.commands.setTextSelection(3);
    editor.commands.insertContent('xyz');
    expect(characterCount(editor.state.doc)).toBe(editor.state.doc.textContent.length);
  });
});
