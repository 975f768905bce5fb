import { CodeBlockLowlight } from '@tiptap/extension-code-block-lowlight';
import { common, createLowlight } from 'lowlight';

export const CODE_BLOCK_DEFAULT_LANGUAGE = 'plaintext';
export const CODE_BLOCK_TAB_SIZE = 4;

/** Three backticks (or tildes), or one more than the longest such run in the code. */
export function codeFence(code: string, char = '`'): string {
  const runs = code.match(char === '`' ? /`+/g : /~+/g) ?? [];
  const longest = Math.max(0, ...runs.map((run) => run.length));
  return char.repeat(longest >= 3 ? longest + 1 : 3);
}

/**
 * The reader drops the line feed before the closing fence, so one is always written: code
 * that itself ends with a line feed keeps it.
 */
export function writeCodeBlock(code: string, language: string | null): string {
  // A backtick fence cannot carry a language holding a backtick (imported from "~~~" fences).
  const fence = codeFence(code, language?.includes('`') ? '~' : '`');
  // The reader decodes backslash escapes and entities in the language.
  const info = (language ?? '').replace(/\\/g, '\\\\').replace(/&(?=#?[A-Za-z0-9]+;)/g, '\\&');
  return `${fence}${info}\n${code}\n${fence}`;
}

export const CodeBlock = CodeBlockLowlight.extend({
  toMarkdown: {
    block: (node) => writeCodeBlock(node.textContent, node.attrs.language),
  },
}).configure({
  lowlight: createLowlight(common),
  defaultLanguage: CODE_BLOCK_DEFAULT_LANGUAGE,
  enableTabIndentation: true,
  tabSize: CODE_BLOCK_TAB_SIZE,
});
