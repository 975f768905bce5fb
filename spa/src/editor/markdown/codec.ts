import type { Extensions } from '@tiptap/core';
import { getSchema } from '@tiptap/core';
import type { Node as ProseMirrorNode, Schema } from '@tiptap/pm/model';
import { MarkdownDocumentBuilder } from './documentBuilder';
import { createDocumentMarkdownIt } from './parser';
import { MarkdownSerializer } from './serializer';

/** Reading and writing of document bodies for one editor configuration. */
export interface MarkdownCodec {
  readonly schema: Schema;
  parse(markdown: string): ProseMirrorNode;
  serialize(doc: ProseMirrorNode): string;
}

export function createMarkdownCodec(extensions: Extensions, schema: Schema = getSchema(extensions)): MarkdownCodec & {
  readonly parser: MarkdownDocumentBuilder;
} {
  const parser = new MarkdownDocumentBuilder(schema, createDocumentMarkdownIt());
  const serializer = MarkdownSerializer.fromExtensions(extensions);
  return {
    schema,
    parser,
    parse: (markdown) => parser.parse(markdown),
    serialize: (doc) => serializer.serialize(doc),
  };
}
