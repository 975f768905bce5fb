import { CodeBlockLowlight } from '@tiptap/extension-code-block-lowlight';
import { Fragment, Slice, type Node as ProseMirrorNode, type NodeType } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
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
  const escaped = (language ?? '').replace(/\\/g, '\\\\').replace(/&(?=#?[A-Za-z0-9]+;)/g, '\\&');
  // A language starting with the fence's own character would be read as part of the fence.
  const info = escaped.startsWith(fence[0]) ? `\\${escaped}` : escaped;
  return `${fence}${info}\n${code}\n${fence}`;
}

/**
 * A language is one word, as a fence's info string gives it: the class built from it must
 * be a single "language-" class, whatever a paste put there.
 */
export function codeLanguageToken(language: unknown): string | null {
  if (typeof language !== 'string') return null;
  return language.trim().split(/\s+/, 1)[0] || null;
}

function withCodeLanguageTokens(fragment: Fragment, codeBlock: NodeType): Fragment {
  let changed = false;
  const nodes: ProseMirrorNode[] = [];
  fragment.forEach((node) => {
    let next = node;
    if (node.type === codeBlock) {
      const language = codeLanguageToken(node.attrs.language);
      if (language !== node.attrs.language) next = codeBlock.create({ ...node.attrs, language }, node.content, node.marks);
    } else if (node.childCount > 0) {
      const content = withCodeLanguageTokens(node.content, codeBlock);
      if (content !== node.content) next = node.copy(content);
    }
    if (next !== node) changed = true;
    nodes.push(next);
  });
  return changed ? Fragment.fromArray(nodes) : fragment;
}

/** Pasted slices can carry any attributes (the editor's own slice wrapper restores them). */
function codeLanguagePastePlugin(codeBlock: NodeType): Plugin {
  return new Plugin({
    key: new PluginKey('codeLanguagePaste'),
    props: {
      transformPasted: (slice) => {
        const content = withCodeLanguageTokens(slice.content, codeBlock);
        return content === slice.content ? slice : new Slice(content, slice.openStart, slice.openEnd);
      },
    },
  });
}

export const CodeBlock = CodeBlockLowlight.extend({
  addProseMirrorPlugins() {
    return [...(this.parent?.() ?? []), codeLanguagePastePlugin(this.type)];
  },
  toMarkdown: {
    block: (node) => writeCodeBlock(node.textContent, codeLanguageToken(node.attrs.language)),
  },
}).configure({
  lowlight: createLowlight(common),
  defaultLanguage: CODE_BLOCK_DEFAULT_LANGUAGE,
  enableTabIndentation: true,
  tabSize: CODE_BLOCK_TAB_SIZE,
});
