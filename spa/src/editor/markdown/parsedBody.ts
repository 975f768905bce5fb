import { Fragment, type Mark, type Node as ProseMirrorNode, type Schema } from '@tiptap/pm/model';

/** Set by the build: a digest of the editor's sources and libraries (see tooling/editorReadingBuild.ts). */
declare const __EDITOR_READING_BUILD__: string | undefined;

/**
 * A body as the reader built it, written as compact plain data so that a later load can
 * rebuild the same document without reading the Markdown again. The version names this
 * form and the build that wrote it: any change to the reader, the normalisation of a body on
 * loading, the schema or this form makes a new build, whose loads then take entries written
 * before it as missing and read the body from its Markdown.
 */
export const PARSED_BODY_VERSION = `1:${typeof __EDITOR_READING_BUILD__ === 'string' ? __EDITOR_READING_BUILD__ : 'unbuilt'}`;

// Each element is [type, attrs, marks, ...children]; each text is its string, or [-marks, string]
// when marked. Type names, attribute objects and mark sets are listed once and referred to by
// index: a long body repeats a few of each thousands of times. Mark set 0 is the empty set.
type EncodedNode = string | [number, string] | (number | EncodedNode)[];

interface EncodedBody {
  version: string;
  nodeTypes: string[];
  markTypes: string[];
  attrs: Record<string, unknown>[];
  /** Each mark as [mark type, attrs]. */
  markSets: [number, number][][];
  doc: EncodedNode;
}

class IndexOf<T> {
  readonly values: T[] = [];
  private readonly indices = new Map<unknown, number>();
  of(key: unknown, value: T): number {
    let index = this.indices.get(key);
    if (index === undefined) {
      index = this.values.length;
      this.values.push(value);
      this.indices.set(key, index);
    }
    return index;
  }
}

/** The document as one string of plain data. */
export function encodeParsedBody(doc: ProseMirrorNode): string {
  const nodeTypes = new IndexOf<string>();
  const markTypes = new IndexOf<string>();
  const attrs = new IndexOf<Record<string, unknown>>();
  const markSets = new IndexOf<[number, number][]>();
  markSets.of('[]', []);
  // The schema shares one attribute object between nodes left at their defaults, and marks
  // are shared between the text they cover: keying by object skips most of the writing out.
  const attrsKeys = new Map<object, number>();
  const attrsIndex = (value: Record<string, unknown>) => {
    let index = attrsKeys.get(value);
    if (index === undefined) {
      index = attrs.of(JSON.stringify(value), value);
      attrsKeys.set(value, index);
    }
    return index;
  };
  const markSetIndex = (marks: readonly Mark[]) => {
    if (marks.length === 0) return 0;
    const set = marks.map((mark): [number, number] => [markTypes.of(mark.type.name, mark.type.name), attrsIndex(mark.attrs)]);
    return markSets.of(JSON.stringify(set), set);
  };
  const encode = (node: ProseMirrorNode): EncodedNode => {
    if (node.isText) {
      const set = markSetIndex(node.marks);
      return set === 0 ? node.text! : [-set, node.text!];
    }
    const encoded: (number | EncodedNode)[] = [nodeTypes.of(node.type.name, node.type.name), attrsIndex(node.attrs), markSetIndex(node.marks)];
    node.forEach((child) => encoded.push(encode(child)));
    return encoded;
  };
  const encodedDoc = encode(doc);
  const body: EncodedBody = {
    version: PARSED_BODY_VERSION,
    nodeTypes: nodeTypes.values,
    markTypes: markTypes.values,
    attrs: attrs.values,
    markSets: markSets.values,
    doc: encodedDoc,
  };
  return JSON.stringify(body);
}

function lookUp<T>(table: Record<string, T>, name: string): T {
  const found = Object.hasOwn(table, name) ? table[name] : undefined;
  if (!found) throw new RangeError(`The schema has no type ${name}`);
  return found;
}

/**
 * The document written by `encodeParsedBody`, built in `schema`; null when it was written by
 * another version. Anything malformed throws.
 */
export function decodeParsedBody(schema: Schema, text: string): ProseMirrorNode | null {
  const body = JSON.parse(text) as EncodedBody;
  if (body.version !== PARSED_BODY_VERSION) return null;
  const nodeTypes = body.nodeTypes.map((name) => lookUp(schema.nodes, name));
  const markTypes = body.markTypes.map((name) => lookUp(schema.marks, name));
  const markSets = body.markSets.map((set) => set.map(([type, attrs]) => markTypes[type].create(body.attrs[attrs])));
  const decode = (encoded: EncodedNode): ProseMirrorNode => {
    if (typeof encoded === 'string') return schema.text(encoded);
    const head = encoded[0] as number;
    if (head < 0) return schema.text(encoded[1] as string, markSets[-head]);
    const children: ProseMirrorNode[] = [];
    for (let i = 3; i < encoded.length; i++) children.push(decode(encoded[i] as EncodedNode));
    const marks = markSets[encoded[2] as number];
    return nodeTypes[head].create(body.attrs[encoded[1] as number], Fragment.fromArray(children), marks.length === 0 ? undefined : marks);
  };
  return decode(body.doc);
}

/**
 * Where the editor finds a kept reading of a stored body and leaves word of a body read.
 * `markdown` is always the body exactly as stored, before the editor's load normalises it.
 */
export interface ParsedBodyCache {
  /** The reading kept for exactly this body of the document, as `encodeParsedBody` wrote it; null when none is. */
  take(docId: string, markdown: string): string | null;
  /** The document's body had to be read: its reading is kept for the next load, out of the way of typing. */
  keep(docId: string, markdown: string): void;
}
