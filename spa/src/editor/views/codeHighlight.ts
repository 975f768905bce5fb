import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { common, createLowlight } from 'lowlight';
import { decorationSetByBlock } from './blockDecorations';

type Lowlight = ReturnType<typeof createLowlight>;
type HastNode = ReturnType<Lowlight['highlight']>['children'][number];

/** A highlighted run of a code block's text: offsets into the text and the highlighter's class names. */
export interface CodeToken {
  from: number;
  to: number;
  className: string;
}

export const codeLowlight: Lowlight = createLowlight(common);

const TOKEN_CACHE_LIMIT = 2000;

function collectTokens(nodes: readonly HastNode[], classes: readonly string[], offset: number, out: CodeToken[]): number {
  let position = offset;
  for (const node of nodes) {
    if (node.type === 'text') {
      const end = position + node.value.length;
      if (classes.length > 0 && end > position) out.push({ from: position, to: end, className: classes.join(' ') });
      position = end;
    } else if (node.type === 'element') {
      const own = node.properties?.className;
      const names = Array.isArray(own) ? own.map(String) : [];
      position = collectTokens(node.children as HastNode[], [...classes, ...names], position, out);
    }
  }
  return position;
}

/**
 * Highlights code, remembering results per language and text: re-highlighting
 * after an edit then only pays for the blocks whose text changed.
 */
export class CodeTokenizer {
  private readonly cache = new Map<string, CodeToken[]>();

  constructor(private readonly lowlight: Lowlight = codeLowlight) {}

  tokens(language: string | null | undefined, text: string): CodeToken[] {
    const name = language || 'plaintext';
    const key = `${name}\u0000${text}`;
    const cached = this.cache.get(key);
    if (cached) return cached;
    const tree = this.lowlight.registered(name) ? this.lowlight.highlight(name, text) : this.lowlight.highlightAuto(text);
    const tokens: CodeToken[] = [];
    collectTokens(tree.children, [], 0, tokens);
    if (this.cache.size >= TOKEN_CACHE_LIMIT) this.cache.delete(this.cache.keys().next().value as string);
    this.cache.set(key, tokens);
    return tokens;
  }
}

/** The code block's colours, positions counted from `contentStart`. */
function blockDecorations(tokenizer: CodeTokenizer, node: ProseMirrorNode, contentStart: number): Decoration[] {
  return tokenizer
    .tokens(node.attrs.language as string | null, node.textContent)
    .map((token) => Decoration.inline(contentStart + token.from, contentStart + token.to, { class: token.className }));
}

/** The colours of the code blocks in one top-level block, counted from the start of its content. */
function topLevelBlockSet(tokenizer: CodeTokenizer, nodeName: string, block: ProseMirrorNode): DecorationSet {
  if (block.type.name === nodeName) return DecorationSet.create(block, blockDecorations(tokenizer, block, 0));
  if (block.isTextblock || block.isAtom) return DecorationSet.empty;
  const decorations: Decoration[] = [];
  block.descendants((node, pos) => {
    if (node.type.name === nodeName) decorations.push(...blockDecorations(tokenizer, node, pos + 1));
    return !node.isTextblock;
  });
  return decorations.length > 0 ? DecorationSet.create(block, decorations) : DecorationSet.empty;
}

export const codeHighlightKey = new PluginKey<DecorationSet>('vantrelCodeHighlight');

/**
 * Colours every code block. Blocks are immutable, so each top-level block's colours are kept
 * with it: after a change only the blocks the change replaced are highlighted again, and a
 * keystroke costs one pass over the top level of the document.
 */
export function codeHighlightPlugin(nodeName: string, tokenizer = new CodeTokenizer()): Plugin<DecorationSet> {
  const byBlock = new WeakMap<ProseMirrorNode, DecorationSet>();
  const highlight = (doc: ProseMirrorNode) =>
    decorationSetByBlock(doc, (block) => {
      let set = byBlock.get(block);
      if (!set) {
        set = topLevelBlockSet(tokenizer, nodeName, block);
        byBlock.set(block, set);
      }
      return set;
    });
  return new Plugin<DecorationSet>({
    key: codeHighlightKey,
    state: {
      init: (_, state) => highlight(state.doc),
      apply: (tr, decorations) => (tr.docChanged ? highlight(tr.doc) : decorations),
    },
    props: {
      decorations: (state) => codeHighlightKey.getState(state),
    },
  });
}
