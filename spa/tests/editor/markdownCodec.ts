import { createEditorExtensions } from '../../src/editor/extensions';
import { createMarkdownCodec } from '../../src/editor/markdown/codec';

/** The production configuration's reader and writer, shared by the dialect suites. */
export const codec = createMarkdownCodec(createEditorExtensions('Write…'));

/** Stored text of a body after one load: read, then written. */
export function store(markdown: string): string {
  return codec.serialize(codec.parse(markdown));
}

type Content = import('@tiptap/pm/model').Node | string;

/** A small builder for documents that Markdown cannot express directly (typed or pasted content). */
export function node(type: string, attrs: Record<string, unknown> | null, ...content: Content[]) {
  const children = content.map((child) => (typeof child === 'string' ? codec.schema.text(child) : child));
  return codec.schema.nodes[type].create(attrs, children);
}

export function text(value: string, ...marks: (string | [string, Record<string, unknown>])[]) {
  return codec.schema.text(
    value,
    marks.map((mark) => (typeof mark === 'string' ? codec.schema.marks[mark].create() : codec.schema.marks[mark[0]].create(mark[1]))),
  );
}

export const doc = (...content: Content[]) => node('doc', null, ...content);
export const p = (...content: Content[]) => node('paragraph', null, ...content);
export const br = () => node('hardBreak', null);
