import { Packer, type Document } from 'docx';
import { strToU8, zipSync, type Zippable } from 'fflate';

// Turning a docx Document into the .docx file. The library's own packer is
// far too slow for long documents: its placeholder fill-ins run one
// regular-expression pass over the whole XML per list and per image, and its
// zip library encodes and compresses in script. The same parts are packed here
// with one pass per fill-in and fflate, reaching the library's compiler
// through its internals; should they change, its own packer runs instead.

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
interface Compiler {
  numberingReplacer?: { replace(xml: string, numberings: ConcreteNumbering[]): string };
  imageReplacer?: {
    replace(xml: string, media: MediaData[], offset: number): string;
    getMediaData(xml: string, media: { Array: MediaData[] }): MediaData[];
  };
  xmlifyFile?(file: DocxFile, prettify: undefined): Record<string, XmlPart | XmlPart[]>;
}

const compiler = (Packer as unknown as { compiler?: Compiler }).compiler;
const PLACEHOLDER = /\{([^{}]+)\}/g;

/** Every placeholder replaced in one pass; unknown ones are left as they are. */
function fillPlaceholders(xml: string, values: Map<string, string>): string {
  return values.size === 0 ? xml : xml.replace(PLACEHOLDER, (whole, key: string) => values.get(key) ?? whole);
}

function placeholdersIn(xml: string): Set<string> {
  const keys = new Set<string>();
  for (const match of xml.matchAll(PLACEHOLDER)) keys.add(match[1]);
  return keys;
}

if (compiler?.numberingReplacer) {
  compiler.numberingReplacer = {
    replace: (xml, numberings) =>
      fillPlaceholders(xml, new Map(numberings.map((numbering) => [`${numbering.reference}-${numbering.instance}`, String(numbering.numId)]))),
  };
}
if (compiler?.imageReplacer) {
  compiler.imageReplacer = {
    replace: (xml, media, offset) => fillPlaceholders(xml, new Map(media.map((image, i) => [image.fileName, String(offset + i)]))),
    getMediaData: (xml, media) => {
      const used = placeholdersIn(xml);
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
  if (!compiler?.xmlifyFile || !Array.isArray(file.Media?.Array) || !Array.isArray(fonts) || fonts.length > 0) return null;
  const entries: Zippable = {};
  for (const part of Object.values(compiler.xmlifyFile(file, undefined)).flat()) {
    entries[part.path] = [typeof part.data === 'string' ? strToU8(part.data) : part.data, { level: XML_LEVEL }];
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
  return packed ? new Blob([packed as BlobPart], { type: DOCX_MIME_TYPE }) : Packer.toBlob(document);
}
