import { describe, expect, it } from 'vitest';
import { indentCode, outdentCode, type CodeEdit } from '../../src/editor/views/codeIndentation';

/** "|" marks a cursor, "[" and "]" a selection. */
function parse(marked: string): CodeEdit {
  const cursor = marked.indexOf('|');
  if (cursor !== -1) return { text: marked.replace('|', ''), from: cursor, to: cursor };
  const from = marked.indexOf('[');
  const to = marked.indexOf(']') - 1;
  return { text: marked.replace('[', '').replace(']', ''), from, to };
}

function show({ text, from, to }: CodeEdit): string {
  if (from === to) return text.slice(0, from) + '|' + text.slice(from);
  return text.slice(0, from) + '[' + text.slice(from, to) + ']' + text.slice(to);
}

describe('code block indentation', () => {
  it.each([
    ['Tab with no selection inserts four spaces', 'ab|c', 'ab    |c'],
    ['Tab on a three-line selection indents all three', 'x\na[a\nbb\nc]c\ny', 'x\n    a[a\n    bb\n    c]c\ny'],
    ['Tab on a selection inside one line indents that line', 'q\nab[c]d', 'q\n    ab[c]d'],
  ])('%s', (_, before, after) => {
    expect(show(indentCode(parse(before)))).toBe(after);
  });

  it.each([
    ['Shift+Tab on two leading spaces removes both, cursor stays on its character', 'x\n  ab|c', 'x\nab|c'],
    ['Shift+Tab removes at most four spaces', '      a|b', '  a|b'],
    ['Shift+Tab with the cursor inside the indentation goes to the line start', '  | x', '|x'],
    ['Shift+Tab on every selected line', '    [a\n  b\nc]', '[a\nb\nc]'],
    ['Shift+Tab on a line without spaces changes nothing', 'ab|c', 'ab|c'],
  ])('%s', (_, before, after) => {
    expect(show(outdentCode(parse(before)))).toBe(after);
  });
});
