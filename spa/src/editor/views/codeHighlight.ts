import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { common, createLowlight } from 'lowlight';
import { editInsideOneBlock } from '../document/blockEdit';
import { drawnTopLevelBlocks } from '../document/windowedBlocks';
import { whenIdle } from '../idle';
import { decorationSetOfBlocks, placedBlockSets } from './blockDecorations';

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

/** A highlighted run placed in a top-level block, counted from the start of its content. */
interface PlacedToken {
  from: number;
  to: number;
  className: string;
}

/** A top-level block's colours; `provisional` when they are its previous colours moved through an edit. */
interface BlockColours {
  set: DecorationSet;
  tokens: readonly PlacedToken[];
  provisional: boolean;
}

/** A top-level block a change put in place of another: the block, its index and its position. */
interface ReplacedBlock {
  block: ProseMirrorNode;
  pos: number;
  index: number;
}

const NO_COLOURS: BlockColours = { set: DecorationSet.empty, tokens: [], provisional: false };

/**
 * A change that re-colours more code-holding blocks than this (a replace-all, or its undo) moves
 * their previous colours along with it and colours them again a slice at a time when the page is
 * idle: highlighting a few thousand blocks at once holds the page for hundreds of milliseconds.
 */
const AT_ONCE_LIMIT = 32;
/** The most time one idle slice spends highlighting. */
const IDLE_SLICE_MS = 4;

const coloursOf = (tokens: readonly PlacedToken[], block: ProseMirrorNode, provisional: boolean): BlockColours =>
  tokens.length === 0 && !provisional
    ? NO_COLOURS
    : { set: DecorationSet.create(block, tokens.map((token) => Decoration.inline(token.from, token.to, { class: token.className }))), tokens, provisional };

/** The colours of the code blocks in one top-level block. */
function topLevelBlockColours(tokenizer: CodeTokenizer, nodeName: string, block: ProseMirrorNode): BlockColours {
  const tokens: PlacedToken[] = [];
  const colour = (node: ProseMirrorNode, contentStart: number) => {
    for (const token of tokenizer.tokens(node.attrs.language as string | null, node.textContent)) {
      tokens.push({ from: contentStart + token.from, to: contentStart + token.to, className: token.className });
    }
  };
  if (block.type.name === nodeName) colour(block, 0);
  else if (!block.isTextblock && !block.isAtom) {
    block.descendants((node, pos) => {
      if (node.type.name === nodeName) colour(node, pos + 1);
      return !node.isTextblock;
    });
  }
  return coloursOf(tokens, block, false);
}

/**
 * Whether a top-level block is or holds a code block. Every block of a body is asked when it is
 * loaded, so children are walked by index: `descendants` and its closures cost several times
 * more in the web view's engine.
 */
function holdsCode(nodeName: string, block: ProseMirrorNode): boolean {
  if (block.type.name === nodeName) return true;
  return !block.isTextblock && !block.isAtom && containsCode(nodeName, block);
}

function containsCode(nodeName: string, node: ProseMirrorNode): boolean {
  const { content } = node;
  for (let index = 0; index < content.childCount; index++) {
    const child = content.child(index);
    if (child.type.name === nodeName || (!child.type.isTextblock && containsCode(nodeName, child))) return true;
  }
  return false;
}

export const codeHighlightKey = new PluginKey<DecorationSet>('vantrelCodeHighlight');

/** The meta of the transaction that shows colours finished in idle time. */
const RECOLOURED = 'recoloured';

/** Colours still to be worked out are shown by this long after a change, however busy the page. */
const RECOLOUR_TIMEOUT_MS = 100;

/**
 * Colours the code blocks the editor draws. Blocks are immutable, so each top-level block's
 * colours are kept with it: after a change only the blocks the change replaced are highlighted
 * again, and a keystroke costs one pass over the top level of the document. A block the editor
 * does not draw (far from the view in a long body) is highlighted when it comes to be drawn,
 * before it is shown.
 */
export function codeHighlightPlugin(nodeName: string, tokenizer = new CodeTokenizer()): Plugin<DecorationSet> {
  const byBlock = new WeakMap<ProseMirrorNode, BlockColours>();
  /** Documents holding blocks whose colours are still provisional. */
  const unfinished = new WeakSet<ProseMirrorNode>();
  /** Blocks holding code that were not highlighted yet. */
  const uncoloured = new WeakSet<ProseMirrorNode>();
  /** The colours shown for each state: its own, with those of the blocks drawn since. */
  const shown = new WeakMap<EditorState, DecorationSet>();

  /**
   * A text block other than code never holds code: it is answered without the cache, as a
   * replace-all makes thousands of new paragraphs.
   */
  const isProse = (block: ProseMirrorNode) => block.isTextblock && block.type.name !== nodeName;
  const knownColours = (block: ProseMirrorNode) => (isProse(block) ? NO_COLOURS : byBlock.get(block));

  const exact = (block: ProseMirrorNode) => {
    const colours = topLevelBlockColours(tokenizer, nodeName, block);
    byBlock.set(block, colours);
    uncoloured.delete(block);
    return colours;
  };

  /**
   * The block sets each colour set built here was made of (start, end and set of each block with
   * colours, in order): a later change that keeps the number of blocks reuses them by position.
   */
  const placed = new WeakMap<DecorationSet, ReadonlyArray<number | DecorationSet>>();

  /** A block's colours as known so far, none for a block with code not highlighted yet; notes provisional ones on `doc`. */
  const blockSet = (block: ProseMirrorNode, doc: ProseMirrorNode): DecorationSet | null => {
    let colours = knownColours(block);
    if (!colours) {
      if (uncoloured.has(block)) return null;
      if (holdsCode(nodeName, block)) {
        uncoloured.add(block);
        return null;
      }
      colours = NO_COLOURS;
      byBlock.set(block, colours);
    }
    if (colours.provisional) unfinished.add(doc);
    return colours.set;
  };

  /** A colour set made of block sets at their places, remembered as such. */
  const placedSet = (children: ReadonlyArray<number | DecorationSet>) => {
    const set = decorationSetOfBlocks(children);
    placed.set(set, children);
    return set;
  };

  /** The colours of every block highlighted so far; blocks with code not highlighted yet are left plain. */
  const highlight = (doc: ProseMirrorNode) => placedSet(placedBlockSets(doc, (block) => blockSet(block, doc)));

  /**
   * The top-level blocks a change replaced one for one (the same number of blocks before and
   * after, as a replace-all leaves them), with their indices and new positions; null for any
   * other change.
   */
  const replacedBlocks = ({ before, doc }: Transaction): ReplacedBlock[] | null => {
    if (before.childCount !== doc.childCount) return null;
    const replaced: ReplacedBlock[] = [];
    for (let index = 0, pos = 0; index < doc.childCount; index++) {
      const block = doc.child(index);
      if (before.child(index) !== block) replaced.push({ block, pos, index });
      pos += block.nodeSize;
    }
    return replaced;
  };

  /**
   * After a change that replaced blocks one for one: the unchanged blocks keep their sets (from
   * `previous`, the sets of the document before), moved to their new places; only the replaced
   * blocks are looked up.
   */
  const withReplacedBlocks = (tr: Transaction, previous: ReadonlyArray<number | DecorationSet>): DecorationSet => {
    const { before, doc } = tr;
    const children: Array<number | DecorationSet> = [];
    let entry = 0;
    for (let index = 0, oldPos = 0, pos = 0; index < doc.childCount; index++) {
      const old = before.child(index);
      const block = doc.child(index);
      const had = entry < previous.length && previous[entry] === oldPos;
      if (old === block) {
        if (had) children.push(pos, pos + block.nodeSize, previous[entry + 2]);
      } else if (!block.isLeaf) {
        const own = blockSet(block, doc);
        if (own && own !== DecorationSet.empty) children.push(pos, pos + block.nodeSize, own);
      }
      if (had) entry += 3;
      oldPos += old.nodeSize;
      pos += block.nodeSize;
    }
    if (unfinished.has(before)) unfinished.add(doc);
    return placedSet(children);
  };

  /** A state's colours, with the drawn blocks that were not highlighted yet highlighted first. */
  const coloursShown = (state: EditorState, own: DecorationSet): DecorationSet => {
    const known = shown.get(state);
    if (known) return known;
    const { doc } = state;
    let added = false;
    const colour = (block: ProseMirrorNode) => {
      if (!uncoloured.has(block)) return;
      exact(block);
      added = true;
    };
    const drawn = drawnTopLevelBlocks(state);
    if (drawn) for (const index of drawn) colour(doc.child(index));
    else doc.forEach(colour);
    const set = added ? highlight(doc) : own;
    shown.set(state, set);
    return set;
  };

  /**
   * The colours of the blocks a change brought in: at once, or, when there are many, their
   * previous colours moved through the change (those whose block the change edited in place),
   * finished in idle time. Of blocks replaced one for one, only those the editor draws (as it
   * drew them before the change) get moved colours: the others are highlighted when they come
   * to be drawn, as after loading, and moving their colours would cost a replace-all in a long
   * body tens of milliseconds.
   */
  const colourChanged = (tr: Transaction, candidates: readonly ReplacedBlock[] | null, previous: EditorState) => {
    const changed: Array<{ block: ProseMirrorNode; pos: number }> = [];
    const drawn = candidates && drawnTopLevelBlocks(previous);
    const drawnIndices = drawn && new Set(drawn);
    const consider = (block: ProseMirrorNode, pos: number, index: number) => {
      if (isProse(block) || byBlock.has(block) || uncoloured.has(block)) return;
      if (!holdsCode(nodeName, block)) byBlock.set(block, NO_COLOURS);
      else if (drawnIndices && !drawnIndices.has(index)) uncoloured.add(block);
      else changed.push({ block, pos });
    };
    if (candidates) for (const { block, pos, index } of candidates) consider(block, pos, index);
    else tr.doc.forEach(consider);
    if (changed.length <= AT_ONCE_LIMIT) return;
    const back = tr.mapping.invert();
    // Changed blocks come in document order, so their predecessors are found in one walk of the old top level.
    const old = tr.before;
    let index = 0;
    let oldPos = 0;
    for (const { block, pos } of changed) {
      const start = back.mapResult(pos, 1);
      if (start.deleted) continue;
      while (index < old.childCount && oldPos + old.child(index).nodeSize <= start.pos) oldPos += old.child(index++).nodeSize;
      const before = index < old.childCount && oldPos === start.pos ? old.child(index) : null;
      const colours = before && byBlock.get(before);
      if (!before || !colours || before.type !== block.type || back.map(pos + block.nodeSize, -1) !== oldPos + before.nodeSize) continue;
      const tokens: PlacedToken[] = [];
      for (const token of colours.tokens) {
        const from = tr.mapping.map(oldPos + 1 + token.from, 1) - pos - 1;
        const to = tr.mapping.map(oldPos + 1 + token.to, -1) - pos - 1;
        if (to > from) tokens.push({ from, to, className: token.className });
      }
      byBlock.set(block, coloursOf(tokens, block, true));
    }
  };

  /** Replaces provisional colours with exact ones for one slice of time; true when any changed. */
  const finishSlice = (doc: ProseMirrorNode): boolean => {
    const start = performance.now();
    let any = false;
    for (let index = 0; index < doc.childCount; index++) {
      const block = doc.child(index);
      if (!byBlock.get(block)?.provisional) continue;
      if (any && performance.now() - start > IDLE_SLICE_MS) break;
      exact(block);
      any = true;
    }
    return any;
  };

  /**
   * After an edit inside one top-level block that holds no code, before and after (typing in
   * prose), the colours, which just move with the edit, without a pass over the whole body;
   * null after any other change.
   */
  const afterProseEdit = (tr: Transaction, decorations: DecorationSet): DecorationSet | null => {
    const edit = editInsideOneBlock(tr);
    if (!edit) return null;
    const colours = knownColours(edit.before);
    if (!colours || colours.tokens.length > 0 || colours.provisional) return null;
    const { after, start } = edit;
    if (holdsCode(nodeName, after)) return null;
    if (!isProse(after)) byBlock.set(after, NO_COLOURS);
    if (unfinished.has(tr.before)) unfinished.add(tr.doc);
    const previous = placed.get(decorations);
    if (!previous) return decorations.map(tr.mapping, tr.doc);
    // The edited block has no set: the sets after it move by its change in size.
    const shift = after.nodeSize - edit.before.nodeSize;
    const children = previous.slice();
    for (let entry = 0; entry < children.length; entry += 3) {
      const from = children[entry] as number;
      if (from <= start) continue;
      children[entry] = from + shift;
      children[entry + 1] = (children[entry + 1] as number) + shift;
    }
    return placedSet(children);
  };

  return new Plugin<DecorationSet>({
    key: codeHighlightKey,
    state: {
      init: (_, state) => highlight(state.doc),
      apply: (tr, own, before) => {
        const decorations = shown.get(before) ?? own;
        if (!tr.docChanged) return tr.getMeta(codeHighlightKey) ? highlight(tr.doc) : decorations;
        const moved = afterProseEdit(tr, decorations);
        if (moved) return moved;
        const replaced = replacedBlocks(tr);
        colourChanged(tr, replaced, before);
        const previous = placed.get(decorations);
        return replaced && previous ? withReplacedBlocks(tr, previous) : highlight(tr.doc);
      },
    },
    props: {
      decorations: (state) => coloursShown(state, codeHighlightKey.getState(state)!),
    },
    view: (view) => {
      let cancel: (() => void) | null = null;
      const finish = () => {
        cancel = null;
        const { doc } = view.state;
        if (!view.isDestroyed && finishSlice(doc)) view.dispatch(view.state.tr.setMeta(codeHighlightKey, RECOLOURED));
        else unfinished.delete(doc);
      };
      const schedule = () => {
        if (!cancel && unfinished.has(view.state.doc)) cancel = whenIdle(finish, RECOLOUR_TIMEOUT_MS);
      };
      return {
        update: schedule,
        destroy: () => cancel?.(),
      };
    },
  });
}
