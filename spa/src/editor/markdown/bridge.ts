import type { Editor } from '@tiptap/core';
import { Extension } from '@tiptap/core';
import { Slice, type Fragment, type Node as ProseMirrorNode, type Schema } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { WELL_FORMED_TABLES_META } from '../tables/changedTableFixing';
import { createMarkdownCodec, type MarkdownCodec } from './codec';
import { decodeParsedBody } from './parsedBody';
import { stopMarkdownWarmUp } from './readerWarmUp';
import type { MarkdownDocumentBuilder } from './documentBuilder';

export interface MarkdownBridgeStorage {
  codec: (MarkdownCodec & { readonly parser: MarkdownDocumentBuilder }) | null;
}

declare module '@tiptap/core' {
  interface Storage {
    markdownBridge: MarkdownBridgeStorage;
  }
}

// Nodes that cannot stand at the top of a document are written inside their usual parent.
const WRAPPERS: Record<string, string[]> = {
  listItem: ['bulletList'],
  taskItem: ['taskList'],
  tableRow: ['table'],
  tableHeader: ['table', 'tableRow'],
  tableCell: ['table', 'tableRow'],
};

/** A copied slice as a document, so that it can be written as Markdown. */
export function sliceAsDocument(schema: Schema, content: Fragment): ProseMirrorNode {
  const blocks: ProseMirrorNode[] = [];
  let inline: ProseMirrorNode[] = [];
  const flushInline = () => {
    if (inline.length > 0) blocks.push(schema.nodes.paragraph.create(null, inline));
    inline = [];
  };
  content.forEach((node) => {
    if (node.isInline) {
      inline.push(node);
      return;
    }
    flushInline();
    let wrapped = node;
    for (const name of [...(WRAPPERS[node.type.name] ?? [])].reverse()) {
      wrapped = schema.nodes[name].create(null, wrapped);
    }
    blocks.push(wrapped);
  });
  flushInline();
  return schema.topNodeType.create(null, blocks);
}

/** The reader and writer of this editor's configuration, built once per editor. */
export function codecOf(editor: Editor): MarkdownCodec & { readonly parser: MarkdownDocumentBuilder } {
  const storage = editor.storage.markdownBridge;
  storage.codec ??= createMarkdownCodec(editor.extensionManager.extensions, editor.schema);
  return storage.codec;
}

/** The whole document as its stored Markdown body. */
export function getMarkdown(editor: Editor): string {
  return codecOf(editor).serialize(editor.state.doc);
}

/**
 * Marks a transaction that puts in a version of the document made elsewhere: the page
 * shows it, it is not an edit made here.
 */
export const VERSION_FROM_ELSEWHERE_META = 'vantrel:version-from-elsewhere';

/** The user-timing mark of the latest body read into an editor document; start-up measurements read it. */
const DOCUMENT_BUILT_MARK = 'vantrel:document-built';

/** The kept reading of a body, or null when it is missing or cannot be used (that is reported). */
function keptDocument(editor: Editor, kept: string | null): ProseMirrorNode | null {
  if (kept === null) return null;
  try {
    return decodeParsedBody(editor.schema, kept);
  } catch (failure) {
    console.warn('A kept reading of the body could not be used; the body is read again', failure instanceof Error ? failure.name : typeof failure);
    return null;
  }
}

/**
 * Replaces the document with the given body, built from `kept` (a reading of exactly this
 * body written by `encodeParsedBody`) when it can be, else read from the Markdown. Loading
 * is not reported as a change and is not an undo step: undo right after opening would
 * otherwise empty the document. Answers whether the body was read.
 */
export function setMarkdown(editor: Editor, markdown: string, kept: string | null = null): boolean {
  const fromKept = keptDocument(editor, kept);
  if (!fromKept) stopMarkdownWarmUp();
  const parsed = fromKept ?? codecOf(editor).parse(markdown);
  // Only the latest is kept, so a long session does not collect one per load.
  performance.clearMarks(DOCUMENT_BUILT_MARK);
  performance.mark(DOCUMENT_BUILT_MARK);
  editor
    .chain()
    .command(({ tr }) => {
      tr.setMeta('addToHistory', false);
      // The body's links are the ones it was stored with: looking for bare ones to link walks every block.
      tr.setMeta('preventAutolink', true);
      // Its tables are as the reader builds them, with nothing for the table fix-up to mend.
      tr.setMeta(WELL_FORMED_TABLES_META, true);
      return true;
    })
    // The parsed blocks themselves: a round trip through JSON copies every node of a long body
    // twice, and a whole document node would have to be fitted into the old one block by block.
    .setContent(parsed.content, { emitUpdate: false })
    .run();
  return !fromKept;
}

/**
 * The editor's Markdown bridge: copied content goes to the plain-text clipboard as Markdown,
 * and pasted plain text is read as Markdown (a plain-text paste gesture keeps it literal;
 * the editor inserts text into code blocks unchanged before asking this bridge).
 */
export const MarkdownBridge = Extension.create<Record<string, never>, MarkdownBridgeStorage>({
  name: 'markdownBridge',

  addStorage() {
    return { codec: null };
  },

  addProseMirrorPlugins() {
    const editor = this.editor;
    return [
      new Plugin({
        key: new PluginKey('markdownBridge'),
        props: {
          clipboardTextSerializer: (slice) => codecOf(editor).serialize(sliceAsDocument(editor.schema, slice.content)),
          clipboardTextParser: (text, _context, plain) => {
            if (plain) return undefined as unknown as Slice;
            const content = codecOf(editor).parser.parseFragment(text);
            const singleParagraph = content.childCount === 1 && content.firstChild!.type.name === 'paragraph';
            return singleParagraph ? Slice.maxOpen(content) : new Slice(content, 0, 0);
          },
        },
      }),
    ];
  },
});

