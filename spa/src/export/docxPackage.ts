import { Packer, type Document } from 'docx';
import { strToU8, zipSync, type Zippable } from 'fflate';
import { xmlText } from './docxXml';

// Turning a docx Document into the .docx file. The library's own packer is
// far too slow for long documents: its XML writer takes seconds over a long
// body, its placeholder fill-ins run one regular-expression pass over the
// whole XML per list and per image, and its zip library encodes and
// compresses in script. The same parts are written here with our own XML
// writer, filled in one pass and packed with fflate, reaching the library's
// compiler through its internals; should they change, packing fails with an
// error rather than writing a broken file (the body is partly XML text that
// only our writer passes on).
//
// The compiler hands each part's prepared element tree to its formatter and
// then to its XML writer. While a file is packed here, the formatter writes
// the tree itself and hands on a stand-in element naming the finished text,
// which is put in place of the stand-in wherever the part's text surfaces.

export const DOCX_MIME_TYPE = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';

interface ConcreteNumbering {
  reference: string;
  instance: number;
  numId: number;
}
interface MediaData {
  fileName: string;
  type: string;
  data: Uint8Array;
  fallback?: { fileName: string; data: Uint8Array };
}
interface XmlPart {
  path: string;
  data: string | Uint8Array;
}
interface DocxFile {
  Media?: { Array?: MediaData[] };
  FontTable?: { fontOptionsWithKey?: unknown[] };
}
interface Formatter {
  format(input: unknown, context: unknown): unknown;
}
interface Compiler {
  formatter?: Formatter;
  numberingReplacer?: { replace(xml: string, numberings: ConcreteNumbering[]): string };
  imageReplacer?: {
    replace(xml: string, media: MediaData[], offset: number): string;
    getMediaData(xml: string, media: { Array: MediaData[] }): MediaData[];
  };
  xmlifyFile?(file: DocxFile, prettify: undefined): Record<string, XmlPart | XmlPart[]>;
}

const compiler = (Packer as unknown as { compiler?: Compiler }).compiler;

const STAND_IN = 'vantrel-written-part-';
const STAND_IN_ELEMENT = new RegExp(`<${STAND_IN}(\\d+)/>`, 'g');
/** The parts' texts written by the formatter while a file is being packed here, or null. */
let written: string[] | null = null;

// The document's text is asked for several times over (which images it uses, then its fill-ins).
let lastExpanded: { from: string; to: string } | null = null;

/** The text with every stand-in element replaced by the part text it names. */
function withWrittenParts(xml: string): string {
  const parts = written;
  if (parts === null || !xml.includes(STAND_IN)) return xml;
  if (lastExpanded?.from !== xml) lastExpanded = { from: xml, to: xml.replace(STAND_IN_ELEMENT, (_, index: string) => parts[Number(index)]) };
  return lastExpanded.to;
}

const formatter = compiler?.formatter;
const hooked = typeof formatter?.format === 'function';
if (formatter && hooked) {
  const prepare = formatter.format.bind(formatter);
  formatter.format = (input, context) => {
    const tree = prepare(input, context);
    if (written === null) return tree;
    written.push(xmlText(tree));
    return { [`${STAND_IN}${written.length - 1}`]: {} };
  };
}

/**
 * Calls `visit` for each placeholder: "{", one or more characters other than
 * braces, and "}". A long body holds many braces of its own (code, formulas);
 * searching for them beats a regular expression with a callback per match.
 */
function eachPlaceholder(xml: string, visit: (key: string, start: number, end: number) => void): void {
  let close = -1;
  for (let open = xml.indexOf('{'); open !== -1; ) {
    if (close <= open) close = xml.indexOf('}', open + 1);
    if (close === -1) return;
    const next = xml.indexOf('{', open + 1);
    if (next !== -1 && next < close) {
      open = next;
      continue;
    }
    if (close > open + 1) visit(xml.slice(open + 1, close), open, close + 1);
    open = next;
  }
}

/** Every placeholder replaced in one pass; unknown ones are left as they are. */
function fillPlaceholders(xml: string, values: Map<string, string>): string {
  if (values.size === 0) return xml;
  const pieces: string[] = [];
  let from = 0;
  eachPlaceholder(xml, (key, start, end) => {
    const value = values.get(key);
    if (value === undefined) return;
    pieces.push(xml.slice(from, start), value);
    from = end;
  });
  if (from === 0) return xml;
  pieces.push(xml.slice(from));
  return pieces.join('');
}

function placeholdersIn(xml: string): Set<string> {
  const keys = new Set<string>();
  eachPlaceholder(xml, (key) => keys.add(key));
  return keys;
}

if (compiler?.numberingReplacer) {
  compiler.numberingReplacer = {
    replace: (xml, numberings) =>
      fillPlaceholders(withWrittenParts(xml), new Map(numberings.map((numbering) => [`${numbering.reference}-${numbering.instance}`, String(numbering.numId)]))),
  };
}
if (compiler?.imageReplacer) {
  compiler.imageReplacer = {
    replace: (xml, media, offset) => fillPlaceholders(withWrittenParts(xml), new Map(media.map((image, i) => [image.fileName, String(offset + i)]))),
    getMediaData: (xml, media) => {
      const used = placeholdersIn(withWrittenParts(xml));
      return media.Array.filter((image) => used.has(image.fileName));
    },
  };
}

/** Already compressed: stored as they are rather than deflated again. */
const STORED = { level: 0 } as const;
// Fast deflate: the parts are large and mostly markup, which packs well at any level.
const XML_LEVEL = 1;

function packParts(file: DocxFile): Uint8Array | null {
  const fonts = file.FontTable?.fontOptionsWithKey;
  // Embedded fonts are obfuscated by the library's own packer; none are embedded here.
  if (!hooked || !compiler?.xmlifyFile || !Array.isArray(file.Media?.Array) || !Array.isArray(fonts) || fonts.length > 0) return null;
  const entries: Zippable = {};
  written = [];
  try {
    for (const part of Object.values(compiler.xmlifyFile(file, undefined)).flat()) {
      const data = typeof part.data === 'string' ? withWrittenParts(part.data) : part.data;
      entries[part.path] = [typeof data === 'string' ? strToU8(data) : data, { level: XML_LEVEL }];
    }
  } finally {
    written = null;
    lastExpanded = null;
  }
  // Images join the media while the parts are written.
  for (const image of file.Media?.Array ?? []) {
    entries[`word/media/${image.fileName}`] = [image.data, STORED];
    if (image.type === 'svg' && image.fallback) entries[`word/media/${image.fallback.fileName}`] = [image.fallback.data, STORED];
  }
  return zipSync(entries);
}

export async function packDocx(document: Document): Promise<Blob> {
  const packed = packParts(document as unknown as DocxFile);
  if (!packed) throw new Error('The Word writer does not match the installed docx library');
  return new Blob([packed as BlobPart], { type: DOCX_MIME_TYPE });
}
