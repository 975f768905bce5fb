import type { AnyExtension, Extensions } from '@tiptap/core';
import { getExtensionField, resolveExtensions, splitExtensions } from '@tiptap/core';
import type { Mark, Node as ProseMirrorNode } from '@tiptap/pm/model';
import { escapeBackslashes } from './escape';
import { InlineWriter, type InlineSpecs } from './inline';
import { isListNode, listMarkerParity } from './lists';
import type { MarkMarkdown, MarkdownWriteContext, NodeMarkdown } from './types';

const KIND_ORDER: Record<MarkMarkdown['kind'], number> = { wrap: 0, delimiter: 1, none: 2, code: 3 };

function fieldOf<T>(extension: AnyExtension): T | undefined {
  return getExtensionField(extension, 'toMarkdown') as T | undefined;
}

class WriteContext implements MarkdownWriteContext {
  constructor(
    private readonly serializer: MarkdownSerializer,
    readonly singleLine: boolean,
  ) {}

  blocks(container: ProseMirrorNode, options: { tight?: boolean } = {}): string {
    const written: ProseMirrorNode[] = [];
    let out = '';
    container.forEach((child) => {
      const text = this.serializer.writeBlock(child, this, written);
      if (text === '') return;
      if (written.length > 0) {
        const previous = written[written.length - 1];
        if (options.tight) out += '\n';
        else out += isListNode(previous) && previous.type === child.type ? '\n\n\n' : '\n\n';
      }
      out += text;
      written.push(child);
    });
    return out;
  }

  block(node: ProseMirrorNode): string {
    return this.serializer.writeBlock(node, this, []);
  }

  inline(textblock: ProseMirrorNode, options: { lineStart?: boolean; singleLine?: boolean } = {}): string {
    const singleLine = this.singleLine || options.singleLine === true;
    const lineStart = options.lineStart === true;
    const variant = (lineStart ? 1 : 0) + (singleLine ? 2 : 0);
    const cache = this.serializer.inlineCache[variant];
    const cached = cache.get(textblock);
    if (cached !== undefined) return cached;
    const context = singleLine === this.singleLine ? this : new WriteContext(this.serializer, singleLine);
    const written = new InlineWriter(this.serializer.inlineSpecs, context).write(textblock, { lineStart, singleLine });
    cache.set(textblock, written);
    return written;
  }

  escapeBackslashes(text: string): string {
    return escapeBackslashes(text);
  }
}

/** Writes a document in the stored Markdown form, using the writers of the extensions. */
export class MarkdownSerializer {
  readonly inlineSpecs: InlineSpecs;
  /**
   * Documents are immutable and an edit replaces only the nodes on its path, so the text
   * blocks of the previous write are reused when the whole body is written after each edit.
   * One map per variant (line start, single line): a block is written in one of them, and
   * an array per block to hold its variants would take more memory than the text it keeps.
   */
  readonly inlineCache: readonly WeakMap<ProseMirrorNode, string>[] = [new WeakMap(), new WeakMap(), new WeakMap(), new WeakMap()];
  /** Blocks other than lists are written the same wherever they stand. */
  private readonly blockCache = new WeakMap<ProseMirrorNode, string>();
  /** A list's text also depends on its marker parity among the lists right before it. */
  private readonly listCache = new WeakMap<ProseMirrorNode, [string | undefined, string | undefined]>();

  private constructor(
    private readonly nodes: ReadonlyMap<string, NodeMarkdown>,
    private readonly marks: ReadonlyMap<string, MarkMarkdown>,
  ) {
    const order = [...marks.keys()];
    this.inlineSpecs = {
      node: (node) => this.nodes.get(node.type.name),
      mark: (mark) => this.marks.get(mark.type.name),
      rank: (mark: Mark) => KIND_ORDER[this.marks.get(mark.type.name)?.kind ?? 'none'] * 1000 + order.indexOf(mark.type.name),
    };
  }

  static fromExtensions(extensions: Extensions): MarkdownSerializer {
    const { nodeExtensions, markExtensions } = splitExtensions(resolveExtensions(extensions));
    const nodes = new Map<string, NodeMarkdown>();
    const marks = new Map<string, MarkMarkdown>();
    for (const extension of nodeExtensions) {
      const spec = fieldOf<NodeMarkdown>(extension);
      if (spec) nodes.set(extension.name, spec);
    }
    for (const extension of markExtensions) {
      const spec = fieldOf<MarkMarkdown>(extension);
      if (spec) marks.set(extension.name, spec);
    }
    return new MarkdownSerializer(nodes, marks);
  }

  serialize(doc: ProseMirrorNode): string {
    return new WriteContext(this, false).blocks(doc);
  }

  writeBlock(node: ProseMirrorNode, context: MarkdownWriteContext, preceding: readonly ProseMirrorNode[]): string {
    if (context.singleLine) return this.writeUncached(node, context, preceding);
    if (isListNode(node)) {
      // Lists are rewritten on every keystroke otherwise: most of a large body's write.
      const parity = listMarkerParity(node, preceding);
      let entry = this.listCache.get(node);
      const cached = entry?.[parity];
      if (cached !== undefined) return cached;
      const written = this.writeUncached(node, context, preceding);
      if (!entry) this.listCache.set(node, (entry = [undefined, undefined]));
      entry[parity] = written;
      return written;
    }
    const cached = this.blockCache.get(node);
    if (cached !== undefined) return cached;
    const written = this.writeUncached(node, context, preceding);
    this.blockCache.set(node, written);
    return written;
  }

  private writeUncached(node: ProseMirrorNode, context: MarkdownWriteContext, preceding: readonly ProseMirrorNode[]): string {
    const spec = this.nodes.get(node.type.name);
    if (spec?.block) return spec.block(node, context, preceding);
    if (node.isTextblock) return context.inline(node, { lineStart: true });
    return node.childCount > 0 ? context.blocks(node) : '';
  }
}
