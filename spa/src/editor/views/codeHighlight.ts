import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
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

function codeBlocksOf(doc: ProseMirrorNode, nodeName: string, from = 0, to = doc.content.size): PlacedBlock[] {
  const blocks: PlacedBlock[] = [];
  doc.nodesBetween(from, to, (node, pos) => {
    if (node.type.name === nodeName) blocks.push({ node, pos });
    return !node.isTextblock;
  });
  return blocks;
}

/**
 * The stretches of the new document that a transaction wrote, each widened by one position so
 * that blocks meeting an edit at their edge count as touched. Everything outside them is old
 * content that the mapping only moved.
 */
function changedRanges(tr: Transaction): Array<{ from: number; to: number }> {
  const ranges: Array<{ from: number; to: number }> = [];
  const maps = tr.mapping.maps;
  maps.forEach((map, index) => {
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      let from = newStart;
      let to = newEnd;
      for (let later = index + 1; later < maps.length; later++) {
        from = maps[later].map(from, -1);
        to = maps[later].map(to, 1);
      }
      ranges.push({ from: Math.max(0, from - 1), to: Math.min(tr.doc.content.size, to + 1) });
    });
  });
  return ranges;
}

/** The code blocks touching the changed stretches, each once. */
function touchedCodeBlocks(tr: Transaction, nodeName: string): PlacedBlock[] {
  const seen = new Set<number>();
  const blocks: PlacedBlock[] = [];
  for (const { from, to } of changedRanges(tr)) {
    for (const block of codeBlocksOf(tr.doc, nodeName, from, to)) {
      if (seen.has(block.pos)) continue;
      seen.add(block.pos);
      blocks.push(block);
    }
  }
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
 * Colours every code block. After a change only the blocks inside the stretches the
 * transaction wrote are highlighted again; the others' decorations are mapped through it.
 */
export function codeHighlightPlugin(nodeName: string, tokenizer = new CodeTokenizer()): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: codeHighlightKey,
    state: {
      init: (_, state) =>
        DecorationSet.create(state.doc, codeBlocksOf(state.doc, nodeName).flatMap((block) => blockDecorations(tokenizer, block))),
      apply: (tr, decorations) => {
        if (!tr.docChanged) return decorations;
        // Only blocks the transaction wrote into (edited, pasted or moved ones) are highlighted again;
        // the others keep their decorations through the mapping, so a keystroke costs no walk of the document.
        let next = decorations.map(tr.mapping, tr.doc);
        for (const block of touchedCodeBlocks(tr, nodeName)) {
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
