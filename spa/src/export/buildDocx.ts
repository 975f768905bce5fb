import type { Editor } from '@tiptap/core';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import {
  AlignmentType,
  Document,
  Footer,
  ImageRun,
  PageNumber,
  Paragraph,
  Table,
  TextRun,
  type INumberingOptions,
} from 'docx';
import {
  BODY_FONT,
  CODE_FONT,
  COLOR,
  CONTENT_WIDTH,
  DOCX_STYLES,
  MAX_IMAGE_HEIGHT_PX,
  MAX_IMAGE_WIDTH_PX,
  MAX_LIST_DEPTH,
  PAGE,
  TWIPS_PER_PX,
  codeFontFor,
  listGeometry,
  listLevel,
} from './docxLook';
import { LINE_BREAK_RUN, paragraphXml, runXml, tableXml, WrittenXml, type ParagraphLook, type RunLook } from './docxBody';
import { packDocx } from './docxPackage';
import { readImage, type ImageReader } from './exportImages';
import { imageSize, webpAsPng, type ImageSize } from './imageDecoding';

// The Word export: the editor's document tree walked into an Office Open XML
// file with its own fixed look.

export interface DocxTexts {
  /** Put in place of an image that cannot be read. */
  imageFailed: string;
}

export interface DocxOptions {
  readImage: ImageReader;
}

type Block = Paragraph | Table;

const HEADING_STYLES = ['Heading1', 'Heading2', 'Heading3', 'Heading4', 'Heading5', 'Heading6'];
const NO_BREAK_SPACE = '\u00a0';
const LIST_PARAGRAPH = { spacing: { after: 80, line: 280 }, widowControl: true } as const;

class DocxWriter {
  private readonly numbering: INumberingOptions['config'][number][] = [];
  private readonly definitions = new Set<string>();
  private listCount = 0;
  private linkCount = 0;
  /** The body in order: written XML between the library's tables and images. */
  readonly body: Block[] = [];
  private text: WrittenXml | null = null;
  private readonly images = new Map<string, Promise<PreparedImage | null>>();

  constructor(
    private readonly texts: DocxTexts,
    private readonly options: DocxOptions,
  ) {}

  numberingConfig(): INumberingOptions {
    return { config: this.numbering };
  }

  /** The written XML at the end of the body, where the next paragraphs go. */
  private written(): WrittenXml {
    if (!this.text) {
      this.text = new WrittenXml();
      this.body.push(this.text);
    }
    return this.text;
  }

  private place(block: Block): void {
    this.text = null;
    this.body.push(block);
  }

  /**
   * Each list is numbered on its own: a new instance of a numbering restarts
   * the count of its first level. Word counts deeper levels on across the
   * instances of one definition, so an ordered list below the top gets a
   * definition of its own; bullets and top-level ordered lists share one per
   * kind, level and start.
   */
  private newList(kind: 'ordered' | 'bullet', start: number, level: number): { reference: string; instance: number } {
    this.listCount += 1;
    const first = kind === 'ordered' ? start : 1;
    const shared = kind === 'bullet' || level === 0;
    const reference = `vantrel-${kind}-${level}-${first}${shared ? '' : `-${this.listCount}`}`;
    if (!this.definitions.has(reference)) {
      this.definitions.add(reference);
      this.numbering.push({ reference, levels: [listLevel(kind, first, level)] });
    }
    return { reference, instance: this.listCount };
  }

  /** The runs of a text block; its hyperlinks are registered with `into`. */
  inline(node: ProseMirrorNode, into: WrittenXml): string {
    let runs = '';
    node.forEach((child) => {
      if (child.type.name === 'inlineMath') {
        runs += runXml(`$${String(child.attrs.latex ?? '')}$`, { font: CODE_FONT, noProof: true, color: COLOR.strong });
      } else if (child.type.name === 'hardBreak') {
        runs += LINE_BREAK_RUN;
      } else if (child.isText) {
        runs += this.textRun(child, into);
      }
    });
    return runs;
  }

  private textRun(node: ProseMirrorNode, into: WrittenXml): string {
    const text = node.text ?? '';
    const look: RunLook = {};
    let link: string | null = null;
    for (const mark of node.marks) {
      switch (mark.type.name) {
        case 'bold':
          look.bold = true;
          break;
        case 'italic':
          look.italics = true;
          break;
        case 'strike':
          look.strike = true;
          break;
        case 'underline':
          look.underline = true;
          break;
        case 'code':
          look.font = codeFontFor(text);
          look.noProof = true;
          look.shading = COLOR.inlineCode;
          break;
        case 'link':
          link = String(mark.attrs.href ?? '');
          look.color = COLOR.link;
          break;
      }
    }
    const run = runXml(text, look);
    if (link === null) return run;
    this.linkCount += 1;
    return `<w:hyperlink w:history="1" r:id="${into.link(link, `Link${this.linkCount}`)}">${run}</w:hyperlink>`;
  }

  /** A paragraph of the body, or of a table cell when `into` is given. */
  private paragraph(look: ParagraphLook, runs: (into: WrittenXml) => string, into = this.written()): void {
    if (look.numbering) into.numbered(look.numbering.reference, look.numbering.instance);
    into.append(paragraphXml(look, runs(into)));
  }

  async block(node: ProseMirrorNode, indent: number): Promise<void> {
    const width = Math.max(1440, CONTENT_WIDTH - indent);
    const indented = indent > 0 ? { indent: { start: indent } } : {};
    switch (node.type.name) {
      case 'heading': {
        const level = Number(node.attrs.level);
        const style = HEADING_STYLES[level >= 1 && level <= 6 ? level - 1 : 5];
        return this.paragraph({ style, ...indented }, (into) => this.inline(node, into));
      }
      case 'paragraph':
        return this.paragraph({ widowControl: true, ...indented }, (into) => this.inline(node, into));
      case 'codeBlock':
        return this.codeBlock(node.textContent, width, indent);
      case 'blockMath':
        return this.paragraph({ spacing: { before: 120, after: 160 }, centered: true }, () =>
          runXml(`$$${String(node.attrs.latex ?? '')}$$`, { font: CODE_FONT, color: COLOR.strong }),
        );
      case 'blockquote':
        return this.blockquote(node, indent);
      case 'bulletList':
      case 'orderedList':
        return this.list(node, 0, indent);
      case 'taskList':
        return this.taskList(node, 0, indent);
      case 'image':
        return this.image(node, width);
      case 'table':
        return this.table(node, width, indent);
      case 'horizontalRule':
        return this.paragraph({ borderBottom: { size: 6, color: COLOR.lines, space: 1 }, spacing: { before: 200, after: 200 } }, () => '');
      default: {
        const text = node.textContent.trim();
        if (text) this.paragraph({ widowControl: true }, () => runXml(text, { font: BODY_FONT, color: COLOR.text }));
      }
    }
  }

  private codeBlock(source: string, width: number, indent: number): void {
    // Size, colour, proofing and font come from the style; only lines that need the body font carry one.
    const lines = source
      .split('\n')
      .map((line) => paragraphXml({ style: 'VantrelCode' }, codeFontFor(line) === CODE_FONT ? runXml(line || ' ') : runXml(line, { font: BODY_FONT })))
      .join('');
    const none = { style: 'none', size: 0, color: 'auto' } as const;
    this.written().append(
      tableXml({
        width,
        columnWidths: [width],
        indent,
        borders: none,
        rows: [
          {
            cells: [
              {
                width,
                borderLeft: { style: 'single', size: 14, color: COLOR.accent },
                shading: COLOR.codeBlock,
                margins: { top: 140, bottom: 140, left: 180, right: 180 },
                content: lines,
              },
            ],
          },
        ],
      }),
    );
  }

  private blockquote(node: ProseMirrorNode, indent: number): void {
    node.forEach((child) => {
      if (child.type.name !== 'paragraph' && child.type.name !== 'heading') return;
      this.paragraph({ style: 'VantrelQuote', ...(indent > 0 ? { indent: { start: indent + 420, end: 120 } } : {}) }, (into) => this.inline(child, into));
    });
  }

  private async list(node: ProseMirrorNode, depth: number, baseIndent: number): Promise<void> {
    const kind = node.type.name === 'orderedList' ? 'ordered' : 'bullet';
    const start = Math.max(1, Number.isInteger(node.attrs.start) ? Number(node.attrs.start) : 1);
    const level = Math.min(depth, MAX_LIST_DEPTH);
    const { reference, instance } = this.newList(kind, start, level);
    for (const item of childrenOf(node)) {
      let numbered = false;
      for (const child of childrenOf(item)) {
        if (child.type.name === 'paragraph' && !numbered) {
          numbered = true;
          this.paragraph({ widowControl: true, numbering: { reference, instance, level }, spacing: LIST_PARAGRAPH.spacing }, (into) => this.inline(child, into));
        } else {
          await this.listChild(child, depth, baseIndent);
        }
      }
    }
  }

  private async taskList(node: ProseMirrorNode, depth: number, baseIndent: number): Promise<void> {
    const { numberAt, textAt } = listGeometry(depth);
    for (const item of childrenOf(node)) {
      let first = true;
      for (const child of childrenOf(item)) {
        if (child.type.name === 'paragraph' && first) {
          first = false;
          const done = item.attrs.checked === true;
          const box = runXml(`${done ? '☑' : '☐'}${NO_BREAK_SPACE} `, { font: BODY_FONT, color: done ? COLOR.accent : COLOR.mid });
          this.paragraph(
            { widowControl: true, spacing: LIST_PARAGRAPH.spacing, indent: { start: baseIndent + textAt, hanging: textAt - numberAt } },
            (into) => box + this.inline(child, into),
          );
        } else {
          await this.listChild(child, depth, baseIndent);
        }
      }
    }
  }

  /** A block inside a list item after its first paragraph. */
  private async listChild(child: ProseMirrorNode, depth: number, baseIndent: number): Promise<void> {
    const name = child.type.name;
    if (name === 'bulletList' || name === 'orderedList') return this.list(child, depth + 1, baseIndent);
    if (name === 'taskList') return this.taskList(child, depth + 1, baseIndent);
    if (name === 'paragraph') {
      return this.paragraph(
        { widowControl: true, spacing: LIST_PARAGRAPH.spacing, indent: { start: baseIndent + listGeometry(depth).textAt } },
        (into) => this.inline(child, into),
      );
    }
    return this.block(child, baseIndent + listGeometry(depth + 1).textAt);
  }

  /** Starts reading and measuring every image of the document at once; the walk then takes them in order. */
  readImages(doc: ProseMirrorNode): void {
    doc.descendants((node) => {
      const source = node.type.name === 'image' ? String(node.attrs.src ?? '') : null;
      if (source !== null && !this.images.has(source)) this.images.set(source, preparedImage(this.options.readImage, source));
    });
  }

  private async image(node: ProseMirrorNode, width: number): Promise<void> {
    const source = String(node.attrs.src ?? '');
    const alt = String(node.attrs.alt ?? '').trim();
    const prepared = await (this.images.get(source) ?? preparedImage(this.options.readImage, source));
    if (!prepared) return;
    const { type, bytes, natural } = prepared;
    if (!type) {
      return this.paragraph({}, () => runXml(`[${this.texts.imageFailed}: ${alt || source}]`, { font: BODY_FONT, italics: true, color: COLOR.faint }));
    }
    const maxWidth = Math.min(MAX_IMAGE_WIDTH_PX, Math.floor(width / TWIPS_PER_PX));
    const size = scaledImageSize(natural, maxWidth);
    const picture = new ImageRun({
      type: type === 'jpeg' ? 'jpg' : type,
      data: bytes,
      transformation: size,
      altText: { name: alt || 'Vantrel image', description: alt || source, title: alt || 'Vantrel image' },
    });
    this.place(
      new Paragraph({
        alignment: AlignmentType.CENTER,
        spacing: { before: 120, after: alt ? 40 : 180 },
        keepNext: Boolean(alt),
        children: [picture],
      }),
    );
    if (alt) this.paragraph({ style: 'VantrelCaption' }, () => runXml(alt));
  }

  private table(node: ProseMirrorNode, width: number, indent: number): void {
    const rows = childrenOf(node);
    const spanOf = (cell: ProseMirrorNode) => Math.max(1, Number(cell.attrs.colspan) || 1);
    const columns = Math.max(0, ...rows.map((row) => childrenOf(row).reduce((sum, cell) => sum + spanOf(cell), 0)));
    if (columns === 0) return;
    const base = Math.floor(width / columns);
    const columnWidths = Array.from({ length: columns }, (_, i) => (i === columns - 1 ? width - base * (columns - 1) : base));
    const into = this.written();
    const tableRows = rows.map((row) => {
      const cells = childrenOf(row);
      let column = 0;
      const placed = cells.map((cell) => {
        const span = spanOf(cell);
        const rowSpan = Math.max(1, Number(cell.attrs.rowspan) || 1);
        const cellWidth = columnWidths.slice(column, column + span).reduce((sum, w) => sum + w, 0);
        column += span;
        let content = '';
        for (const block of childrenOf(cell)) content += paragraphXml({ style: 'VantrelTableText' }, this.inline(block, into));
        return {
          width: cellWidth,
          ...(span > 1 ? { columnSpan: span } : {}),
          ...(rowSpan > 1 ? { rowSpan } : {}),
          // Cell margins come from the table's.
          centered: true,
          ...(cell.type.name === 'tableHeader' ? { shading: COLOR.tableHeader } : {}),
          content,
        };
      });
      const header = cells.length > 0 && cells.every((cell) => cell.type.name === 'tableHeader');
      return { cells: placed, cantSplit: true, header };
    });
    into.append(
      tableXml({
        width,
        columnWidths,
        indent,
        cellMargins: { top: 100, bottom: 100, left: 120, right: 120 },
        borders: { style: 'single', size: 4, color: COLOR.lines },
        rows: tableRows,
      }),
    );
  }
}

interface PreparedImage {
  /** Null when the image cannot go into the file (an SVG, or a WebP that could not be redrawn). */
  type: 'png' | 'jpeg' | 'gif' | 'bmp' | null;
  bytes: Uint8Array;
  natural: ImageSize | null;
}

/** An image's bytes in a type the file can hold, with its natural size; null when it cannot be read. */
async function preparedImage(reader: ImageReader, source: string): Promise<PreparedImage | null> {
  const found = await readImage(reader, source);
  if (!found) return null;
  if (found.type !== 'webp') return { type: found.type, bytes: found.bytes, natural: found.type ? await imageSize(found.bytes, found.type) : null };
  const png = await webpAsPng(found.bytes);
  return png ? { type: 'png', bytes: png, natural: await imageSize(png, 'png') } : { type: null, bytes: found.bytes, natural: null };
}

function childrenOf(node: ProseMirrorNode): ProseMirrorNode[] {
  const children: ProseMirrorNode[] = [];
  node.forEach((child) => children.push(child));
  return children;
}

/** Fits an image into the width at its indent and 720 px of height, never enlarging it. */
export function scaledImageSize(natural: ImageSize | null, maxWidth: number): ImageSize {
  if (!natural) return { width: 360, height: 240 };
  const width = natural.width > 0 ? natural.width : MAX_IMAGE_WIDTH_PX;
  const height = natural.height > 0 ? natural.height : Math.round(width * 0.667);
  const scale = Math.min(1, maxWidth / width, MAX_IMAGE_HEIGHT_PX / height);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

export async function buildDocx(editor: Editor, title: string, texts: DocxTexts, options: DocxOptions): Promise<Blob> {
  return packDocx(await docxDocument(editor, title, texts, options));
}

/** The editor's document as the docx library's document, before packing. */
export async function docxDocument(editor: Editor, title: string, texts: DocxTexts, options: DocxOptions): Promise<Document> {
  const writer = new DocxWriter(texts, options);
  const trimmed = title.trim();
  const children: Block[] = trimmed ? [new Paragraph({ style: 'Title', children: [new TextRun(title)] })] : [];
  writer.readImages(editor.state.doc);
  for (const node of childrenOf(editor.state.doc)) await writer.block(node, 0);
  children.push(...writer.body);

  return new Document({
    ...(trimmed ? { title: trimmed } : {}),
    creator: 'Vantrel',
    description: 'Exported from Vantrel',
    styles: DOCX_STYLES,
    numbering: writer.numberingConfig(),
    sections: [
      {
        properties: {
          page: {
            size: { width: PAGE.width, height: PAGE.height },
            margin: {
              top: PAGE.margin,
              right: PAGE.margin,
              bottom: PAGE.margin,
              left: PAGE.margin,
              header: PAGE.headerFooter,
              footer: PAGE.headerFooter,
            },
          },
        },
        footers: {
          default: new Footer({
            children: [
              new Paragraph({
                alignment: AlignmentType.CENTER,
                children: [new TextRun({ children: [PageNumber.CURRENT], font: BODY_FONT, size: 18, color: COLOR.faint })],
              }),
            ],
          }),
        },
        children,
      },
    ],
  });
}
