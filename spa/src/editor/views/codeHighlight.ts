import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { common, createLowlight } from 'lowlight';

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

interface PlacedBlock {
  node: ProseMirrorNode;
  pos: number;
}

function codeBlocksOf(doc: ProseMirrorNode, nodeName: string): PlacedBlock[] {
  const blocks: PlacedBlock[] = [];
  doc.descendants((node, pos) => {
    if (node.type.name === nodeName) blocks.push({ node, pos });
    return !node.isTextblock;
  });
  return blocks;
}

function blockDecorations(tokenizer: CodeTokenizer, { node, pos }: PlacedBlock): Decoration[] {
  const start = pos + 1;
  return tokenizer
    .tokens(node.attrs.language as string | null, node.textContent)
    .map((token) => Decoration.inline(start + token.from, start + token.to, { class: token.className }));
}

export const codeHighlightKey = new PluginKey<DecorationSet>('vantrelCodeHighlight');

/**
 * Colours every code block. Unchanged blocks stay the same node objects in the
 * new document, so only new, edited or moved blocks are highlighted again;
 * the others' decorations are mapped through the change.
 */
export function codeHighlightPlugin(nodeName: string, tokenizer = new CodeTokenizer()): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: codeHighlightKey,
    state: {
      init: (_, state) =>
        DecorationSet.create(state.doc, codeBlocksOf(state.doc, nodeName).flatMap((block) => blockDecorations(tokenizer, block))),
      apply: (tr, decorations, oldState) => {
        if (!tr.docChanged) return decorations;
        const before = new Map(codeBlocksOf(oldState.doc, nodeName).map((block) => [block.node, block.pos]));
        let next = decorations.map(tr.mapping, tr.doc);
        for (const block of codeBlocksOf(tr.doc, nodeName)) {
          // A pasted or moved block can be the very same node object; it still needs fresh decorations.
          const oldPos = before.get(block.node);
          if (oldPos !== undefined && tr.mapping.map(oldPos, 1) === block.pos) continue;
          next = next.remove(next.find(block.pos, block.pos + block.node.nodeSize)).add(tr.doc, blockDecorations(tokenizer, block));
        }
        return next;
      },
    },
    props: {
      decorations: (state) => codeHighlightKey.getState(state),
    },
  });
}
