import type { Mark, Node as ProseMirrorNode } from '@tiptap/pm/model';

/** What a node's Markdown writer can ask of the serializer while writing. */
export interface MarkdownWriteContext {
  /**
   * The children of a container written as sibling blocks, without container prefixes.
   * `tight` joins them with single line feeds (items of a tight list).
   */
  blocks(container: ProseMirrorNode, options?: { tight?: boolean }): string;
  /** One block written on its own, as its writer writes it. */
  block(node: ProseMirrorNode): string;
  /**
   * The inline content of a text block; `lineStart` applies the paragraph-start escapes,
   * `singleLine` keeps it on one line (hard breaks become spaces).
   */
  inline(textblock: ProseMirrorNode, options?: { lineStart?: boolean; singleLine?: boolean }): string;
  /** Text with the backslash escapes only (no entity step), as used in image alt texts. */
  escapeBackslashes(text: string): string;
  /** True while inline content is written on one line (table cells, headings). */
  readonly singleLine: boolean;
}

export interface NodeMarkdown {
  /** Block form; an empty string writes nothing (the block leaves no trace). */
  block?: (node: ProseMirrorNode, context: MarkdownWriteContext, preceding: readonly ProseMirrorNode[]) => string;
  /** Inline form of an inline leaf node. */
  inline?: (node: ProseMirrorNode, context: MarkdownWriteContext) => string;
}

export interface MarkRunContent {
  /** The Markdown already written for the run's content. */
  markdown: string;
  /** The run's plain text. */
  text: string;
  /** True when the run is plain text with no other marks or inline nodes. */
  plainText: boolean;
}

export type MarkMarkdown =
  /** Emphasis-like marks: the delimiter around the run, adjusted until CommonMark accepts it. */
  | { kind: 'delimiter'; delimiter: string }
  /** Marks that wrap their written content (links). */
  | { kind: 'wrap'; wrap: (mark: Mark, content: MarkRunContent) => string }
  /** Marks whose text is written verbatim (inline code). */
  | { kind: 'code'; write: (text: string) => string }
  /** Marks with no Markdown form. */
  | { kind: 'none' };

declare module '@tiptap/core' {
  interface NodeConfig<Options, Storage> {
    /** How this node is written in the stored Markdown body. */
    toMarkdown?: NodeMarkdown;
  }
  interface MarkConfig<Options, Storage> {
    /** How this mark is written in the stored Markdown body. */
    toMarkdown?: MarkMarkdown;
  }
}
