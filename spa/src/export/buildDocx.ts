import type { Editor } from '@tiptap/core';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import {
  AlignmentType,
  BorderStyle,
  Document,
  ExternalHyperlink,
  Footer,
  ImageRun,
  PageNumber,
  Paragraph,
  ShadingType,
  Table,
  TableCell,
  TableLayoutType,
  TableRow,
  TextRun,
  UnderlineType,
  VerticalAlign,
  WidthType,
  type INumberingOptions,
  type IRunOptions,
  type ParagraphChild,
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

class DocxWriter {
  private readonly numbering: INumberingOptions['config'][number][] = [];
  private readonly definitions = new Set<string>();
  private listCount = 0;

  constructor(
    private readonly texts: DocxTexts,
    private readonly options: DocxOptions,
  ) {}

  numberingConfig(): INumberingOptions {
    return { config: this.numbering };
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

  inline(node: ProseMirrorNode): ParagraphChild[] {
    const runs: ParagraphChild[] = [];
    node.forEach((child) => {
      if (child.type.name === 'inlineMath') {
        runs.push(new TextRun({ text: `$${String(child.attrs.latex ?? '')}$`, font: CODE_FONT, color: COLOR.strong, noProof: true }));
      } else if (child.type.name === 'hardBreak') {
        runs.push(new TextRun({ break: 1 }));
      } else if (child.isText) {
        runs.push(this.textRun(child));
      }
    });
    return runs;
  }

  private textRun(node: ProseMirrorNode): ParagraphChild {
    const text = node.text ?? '';
    const run: { -readonly [K in keyof IRunOptions]: IRunOptions[K] } = { text };
    let link: string | null = null;
    for (const mark of node.marks) {
      switch (mark.type.name) {
        case 'bold':
          run.bold = true;
          break;
        case 'italic':
          run.italics = true;
          break;
        case 'strike':
          run.strike = true;
          break;
        case 'underline':
          run.underline = { type: UnderlineType.SINGLE };
          break;
        case 'code':
          run.font = codeFontFor(text);
          run.noProof = true;
          run.shading = { type: ShadingType.CLEAR, fill: COLOR.inlineCode, color: 'auto' };
          break;
        case 'link':
          link = String(mark.attrs.href ?? '');
          run.color = COLOR.link;
          break;
      }
    }
    const textRun = new TextRun(run);
    return link ? new ExternalHyperlink({ link, children: [textRun] }) : textRun;
  }

  async blocks(node: ProseMirrorNode, indent: number): Promise<Block[]> {
    const width = Math.max(1440, CONTENT_WIDTH - indent);
    const indented = indent > 0 ? { indent: { start: indent } } : {};
    switch (node.type.name) {
      case 'heading': {
        const level = Number(node.attrs.level);
        const style = HEADING_STYLES[level >= 1 && level <= 6 ? level - 1 : 5];
        return [new Paragraph({ style, children: this.inline(node), ...indented })];
      }
      case 'paragraph':
        return [new Paragraph({ children: this.inline(node), widowControl: true, ...indented })];
      case 'codeBlock':
        return [this.codeBlock(node.textContent, width, indent)];
      case 'blockMath':
        return [
          new Paragraph({
            alignment: AlignmentType.CENTER,
            spacing: { before: 120, after: 160 },
            children: [new TextRun({ text: `$$${String(node.attrs.latex ?? '')}$$`, font: CODE_FONT, color: COLOR.strong })],
          }),
        ];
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
        return [
          new Paragraph({
            border: { bottom: { style: BorderStyle.SINGLE, size: 6, color: COLOR.lines, space: 1 } },
            spacing: { before: 200, after: 200 },
            children: [],
          }),
        ];
      default: {
        const text = node.textContent.trim();
        if (!text) return [];
        return [new Paragraph({ widowControl: true, children: [new TextRun({ text, font: BODY_FONT, color: COLOR.text })] })];
      }
    }
  }

  private codeBlock(source: string, width: number, indent: number): Table {
    const lines = source.split('\n').map(
      (line) =>
        new Paragraph({
          style: 'VantrelCode',
          // Size, colour, proofing and font come from the style; only lines that need the body font carry one.
          children: [new TextRun(codeFontFor(line) === CODE_FONT ? line || ' ' : { text: line, font: BODY_FONT })],
        }),
    );
    const none = { style: BorderStyle.NONE, size: 0, color: 'auto' };
    return new Table({
      width: { size: width, type: WidthType.DXA },
      columnWidths: [width],
      layout: TableLayoutType.FIXED,
      ...(indent > 0 ? { indent: { size: indent, type: WidthType.DXA } } : {}),
      borders: { top: none, bottom: none, left: none, right: none, insideHorizontal: none, insideVertical: none },
      rows: [
        new TableRow({
          children: [
            new TableCell({
              width: { size: width, type: WidthType.DXA },
              margins: { top: 140, bottom: 140, left: 180, right: 180 },
              shading: { type: ShadingType.CLEAR, fill: COLOR.codeBlock, color: 'auto' },
              borders: { left: { style: BorderStyle.SINGLE, size: 14, color: COLOR.accent } },
              children: lines,
            }),
          ],
        }),
      ],
    });
  }

  private blockquote(node: ProseMirrorNode, indent: number): Block[] {
    const paragraphs: Block[] = [];
    node.forEach((child) => {
      if (child.type.name !== 'paragraph' && child.type.name !== 'heading') return;
      paragraphs.push(
        new Paragraph({
          style: 'VantrelQuote',
          children: this.inline(child),
          ...(indent > 0 ? { indent: { start: indent + 420, end: 120 } } : {}),
        }),
      );
    });
    return paragraphs;
  }

  private async list(node: ProseMirrorNode, depth: number, baseIndent: number): Promise<Block[]> {
    const kind = node.type.name === 'orderedList' ? 'ordered' : 'bullet';
    const start = Math.max(1, Number.isInteger(node.attrs.start) ? Number(node.attrs.start) : 1);
    const level = Math.min(depth, MAX_LIST_DEPTH);
    const { reference, instance } = this.newList(kind, start, level);
    const out: Block[] = [];
    for (const item of childrenOf(node)) {
      let numbered = false;
      for (const child of childrenOf(item)) {
        if (child.type.name === 'paragraph' && !numbered) {
          numbered = true;
          out.push(new Paragraph({ children: this.inline(child), numbering: { reference, level, instance }, ...LIST_PARAGRAPH }));
        } else {
          out.push(...(await this.listChild(child, depth, baseIndent)));
        }
      }
    }
    return out;
  }

  private async taskList(node: ProseMirrorNode, depth: number, baseIndent: number): Promise<Block[]> {
    const { numberAt, textAt } = listGeometry(depth);
    const out: Block[] = [];
    for (const item of childrenOf(node)) {
      let first = true;
      for (const child of childrenOf(item)) {
        if (child.type.name === 'paragraph' && first) {
          first = false;
          const done = item.attrs.checked === true;
          const box = new TextRun({
            text: `${done ? '☑' : '☐'}${NO_BREAK_SPACE} `,
            font: BODY_FONT,
            color: done ? COLOR.accent : COLOR.mid,
          });
          out.push(
            new Paragraph({
              children: [box, ...this.inline(child)],
              indent: { start: baseIndent + textAt, hanging: textAt - numberAt },
              ...LIST_PARAGRAPH,
            }),
          );
        } else {
          out.push(...(await this.listChild(child, depth, baseIndent)));
        }
      }
    }
    return out;
  }

  /** A block inside a list item after its first paragraph. */
  private async listChild(child: ProseMirrorNode, depth: number, baseIndent: number): Promise<Block[]> {
    const name = child.type.name;
    if (name === 'bulletList' || name === 'orderedList') return this.list(child, depth + 1, baseIndent);
    if (name === 'taskList') return this.taskList(child, depth + 1, baseIndent);
    if (name === 'paragraph') {
      return [new Paragraph({ children: this.inline(child), indent: { start: baseIndent + listGeometry(depth).textAt }, ...LIST_PARAGRAPH })];
    }
    return this.blocks(child, baseIndent + listGeometry(depth + 1).textAt);
  }

  private async image(node: ProseMirrorNode, width: number): Promise<Paragraph[]> {
    const source = String(node.attrs.src ?? '');
    const alt = String(node.attrs.alt ?? '').trim();
    const found = await readImage(this.options.readImage, source);
    if (!found) return [];
    let type = found.type;
    let bytes = found.bytes;
    if (type === 'webp') {
      const png = await webpAsPng(bytes);
      type = png ? 'png' : null;
      bytes = png ?? bytes;
    }
    if (!type) {
      return [
        new Paragraph({
          children: [new TextRun({ text: `[${this.texts.imageFailed}: ${alt || source}]`, italics: true, color: COLOR.faint, font: BODY_FONT })],
        }),
      ];
    }
    const maxWidth = Math.min(MAX_IMAGE_WIDTH_PX, Math.floor(width / TWIPS_PER_PX));
    const size = scaledImageSize(await imageSize(bytes, type), maxWidth);
    const picture = new ImageRun({
      type: type === 'jpeg' ? 'jpg' : type,
      data: bytes,
      transformation: size,
      altText: { name: alt || 'Vantrel image', description: alt || source, title: alt || 'Vantrel image' },
    });
    const out = [
      new Paragraph({
        alignment: AlignmentType.CENTER,
        spacing: { before: 120, after: alt ? 40 : 180 },
        keepNext: Boolean(alt),
        children: [picture],
      }),
    ];
    if (alt) out.push(new Paragraph({ style: 'VantrelCaption', children: [new TextRun(alt)] }));
    return out;
  }

  private table(node: ProseMirrorNode, width: number, indent: number): Table[] {
    const rows = childrenOf(node);
    const spanOf = (cell: ProseMirrorNode) => Math.max(1, Number(cell.attrs.colspan) || 1);
    const columns = Math.max(0, ...rows.map((row) => childrenOf(row).reduce((sum, cell) => sum + spanOf(cell), 0)));
    if (columns === 0) return [];
    const base = Math.floor(width / columns);
    const columnWidths = Array.from({ length: columns }, (_, i) => (i === columns - 1 ? width - base * (columns - 1) : base));
    const margins = { top: 100, bottom: 100, left: 120, right: 120 };
    const line = { style: BorderStyle.SINGLE, size: 4, color: COLOR.lines };
    const tableRows = rows.map((row) => {
      const cells = childrenOf(row);
      let column = 0;
      const children = cells.map((cell) => {
        const span = spanOf(cell);
        const rowSpan = Math.max(1, Number(cell.attrs.rowspan) || 1);
        const cellWidth = columnWidths.slice(column, column + span).reduce((sum, w) => sum + w, 0);
        column += span;
        const paragraphs = childrenOf(cell).map((block) => new Paragraph({ style: 'VantrelTableText', children: this.inline(block) }));
        return new TableCell({
          width: { size: cellWidth, type: WidthType.DXA },
          ...(span > 1 ? { columnSpan: span } : {}),
          ...(rowSpan > 1 ? { rowSpan } : {}),
          // Cell margins come from the table's.
          verticalAlign: VerticalAlign.CENTER,
          ...(cell.type.name === 'tableHeader' ? { shading: { type: ShadingType.CLEAR, fill: COLOR.tableHeader, color: 'auto' } } : {}),
          children: paragraphs.length > 0 ? paragraphs : [new Paragraph({ children: [] })],
        });
      });
      const header = cells.length > 0 && cells.every((cell) => cell.type.name === 'tableHeader');
      return new TableRow({ children, cantSplit: true, tableHeader: header });
    });
    return [
      new Table({
        width: { size: width, type: WidthType.DXA },
        columnWidths,
        layout: TableLayoutType.FIXED,
        margins,
        borders: { top: line, bottom: line, left: line, right: line, insideHorizontal: line, insideVertical: line },
        ...(indent > 0 ? { indent: { size: indent, type: WidthType.DXA } } : {}),
        rows: tableRows,
      }),
    ];
  }
}

const LIST_PARAGRAPH = { spacing: { after: 80, line: 280 }, widowControl: true } as const;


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
  const writer = new DocxWriter(texts, options);
  const children: Block[] = [];
  const trimmed = title.trim();
  if (trimmed) children.push(new Paragraph({ style: 'Title', children: [new TextRun(title)] }));
  for (const node of childrenOf(editor.state.doc)) children.push(...(await writer.blocks(node, 0)));

  const document = new Document({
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
  return packDocx(document);
}
