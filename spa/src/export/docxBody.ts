import { Paragraph } from 'docx';
import { escapeXml, RAW_XML, type XmlTree } from './docxXml';

// The body's paragraphs and runs written straight as XML text, the same text
// the docx library writes for the same options. A long document has tens of
// thousands of them, and thousands of tables; as library objects each took a
// dozen allocations to build and as many again to prepare for writing,
// seconds in all. Images stay library objects.

export interface FontLook {
  ascii: string;
  hAnsi: string;
  cs: string;
  eastAsia: string;
}

export interface RunLook {
  font?: FontLook;
  bold?: boolean;
  italics?: boolean;
  strike?: boolean;
  noProof?: boolean;
  color?: string;
  /** Half-points. */
  size?: number;
  underline?: boolean;
  /** Fill colour of a clear shading. */
  shading?: string;
}

export interface ParagraphLook {
  style?: string;
  keepNext?: boolean;
  widowControl?: boolean;
  numbering?: { reference: string; instance: number; level: number };
  /** Bottom border: single line. */
  borderBottom?: { size: number; color: string; space: number };
  /** Written in the order given. */
  spacing?: { before?: number; after?: number; line?: number };
  indent?: { start?: number; end?: number; hanging?: number };
  centered?: boolean;
}

const on = (name: string, value: boolean | undefined) => (value === undefined ? '' : value ? `<w:${name}/>` : `<w:${name} w:val="false"/>`);

export function runXml(text: string, look: RunLook = {}): string {
  let properties = '';
  if (look.font) {
    const { ascii, hAnsi, cs, eastAsia } = look.font;
    properties += `<w:rFonts w:ascii="${escapeXml(ascii)}" w:hAnsi="${escapeXml(hAnsi)}" w:cs="${escapeXml(cs)}" w:eastAsia="${escapeXml(eastAsia)}"/>`;
  }
  properties += on('b', look.bold) + on('bCs', look.bold) + on('i', look.italics) + on('iCs', look.italics) + on('strike', look.strike) + on('noProof', look.noProof);
  if (look.color) properties += `<w:color w:val="${look.color}"/>`;
  if (look.size !== undefined) properties += `<w:sz w:val="${look.size}"/><w:szCs w:val="${look.size}"/>`;
  if (look.underline) properties += '<w:u w:val="single"/>';
  if (look.shading) properties += `<w:shd w:fill="${look.shading}" w:color="auto" w:val="clear"/>`;
  return `<w:r>${properties ? `<w:rPr>${properties}</w:rPr>` : ''}<w:t xml:space="preserve">${escapeXml(text)}</w:t></w:r>`;
}

export const LINE_BREAK_RUN = '<w:r><w:br/></w:r>';

export function paragraphXml(look: ParagraphLook, content: string): string {
  let properties = '';
  if (look.numbering && !look.style) properties += '<w:pStyle w:val="ListParagraph"/>';
  if (look.style) properties += `<w:pStyle w:val="${escapeXml(look.style)}"/>`;
  properties += on('keepNext', look.keepNext) + on('widowControl', look.widowControl);
  if (look.numbering) {
    const { reference, instance, level } = look.numbering;
    properties += `<w:numPr><w:ilvl w:val="${level}"/><w:numId w:val="{${reference}-${instance}}"/></w:numPr>`;
  }
  if (look.borderBottom) {
    const { size, color, space } = look.borderBottom;
    properties += `<w:pBdr><w:bottom w:val="single" w:color="${color}" w:sz="${size}" w:space="${space}"/></w:pBdr>`;
  }
  if (look.spacing) {
    const attributes = Object.entries(look.spacing).filter(([, value]) => value !== undefined);
    properties += `<w:spacing ${attributes.map(([key, value]) => `w:${key}="${value}"`).join(' ')}/>`;
  }
  if (look.indent) {
    const { start, end, hanging } = look.indent;
    const attributes = [start === undefined ? '' : ` w:start="${start}"`, end === undefined ? '' : ` w:end="${end}"`, hanging === undefined ? '' : ` w:hanging="${hanging}"`];
    properties += `<w:ind${attributes.join('')}/>`;
  }
  if (look.centered) properties += '<w:jc w:val="center"/>';
  if (!properties && !content) return '<w:p/>';
  return `<w:p>${properties ? `<w:pPr>${properties}</w:pPr>` : ''}${content}</w:p>`;
}

export interface Border {
  style: 'single' | 'none';
  size: number;
  color: string;
}

export interface Margins {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export interface CellLook {
  width: number;
  columnSpan?: number;
  rowSpan?: number;
  borderLeft?: Border;
  shading?: string;
  margins?: Margins;
  centered?: boolean;
  /** The cell's paragraphs; an empty cell gets an empty paragraph. */
  content: string;
}

export interface TableLook {
  width: number;
  columnWidths: number[];
  indent?: number;
  /** Outer and inner lines alike. */
  borders: Border;
  cellMargins?: Margins;
  rows: Array<{ cantSplit?: boolean; header?: boolean; cells: CellLook[] }>;
}

const width = (name: string, twips: number) => `<w:${name} w:type="dxa" w:w="${twips}"/>`;
const border = (name: string, { style, size, color }: Border) => `<w:${name} w:val="${style}" w:color="${color}" w:sz="${size}"/>`;
const margins = (name: string, { top, left, bottom, right }: Margins) =>
  `<w:${name}>${width('top', top)}${width('left', left)}${width('bottom', bottom)}${width('right', right)}</w:${name}>`;

interface PlacedCell extends Omit<CellLook, 'width'> {
  width?: number;
  continued?: boolean;
}

/**
 * A cell spanning rows is followed in each row it reaches by an empty cell
 * that continues the merge, put at its column (each of those carries the rest
 * of the span on to the next row).
 */
function withMergeContinuations(rows: TableLook['rows']): PlacedCell[][] {
  const placed: PlacedCell[][] = rows.map((row) => [...row.cells]);
  for (let r = 0; r < placed.length - 1; r += 1) {
    let column = 0;
    for (const cell of [...placed[r]]) {
      if (cell.rowSpan && cell.rowSpan > 1) {
        const next = placed[r + 1];
        let covered = 0;
        let at = 0;
        while (at < next.length && covered <= column) covered += next[at++].columnSpan || 1;
        const index = covered <= column ? next.length : at - 1;
        next.splice(index, 0, { rowSpan: cell.rowSpan - 1, columnSpan: cell.columnSpan, borderLeft: cell.borderLeft, continued: true, content: '' });
      }
      column += cell.columnSpan || 1;
    }
  }
  return placed;
}

function cellXml(cell: PlacedCell): string {
  let properties = cell.width === undefined ? '' : width('tcW', cell.width);
  if (cell.columnSpan) properties += `<w:gridSpan w:val="${cell.columnSpan}"/>`;
  if (cell.continued) properties += '<w:vMerge w:val="continue"/>';
  else if (cell.rowSpan && cell.rowSpan > 1) properties += '<w:vMerge w:val="restart"/>';
  if (cell.borderLeft) properties += `<w:tcBorders>${border('left', cell.borderLeft)}</w:tcBorders>`;
  if (cell.shading) properties += `<w:shd w:fill="${cell.shading}" w:color="auto" w:val="clear"/>`;
  if (cell.margins) properties += margins('tcMar', cell.margins);
  if (cell.centered) properties += '<w:vAlign w:val="center"/>';
  return `<w:tc>${properties ? `<w:tcPr>${properties}</w:tcPr>` : ''}${cell.content || '<w:p/>'}</w:tc>`;
}

export function tableXml(table: TableLook): string {
  const lines = ['top', 'left', 'bottom', 'right', 'insideH', 'insideV'].map((name) => border(name, table.borders)).join('');
  let xml = `<w:tbl><w:tblPr>${width('tblW', table.width)}${table.indent ? width('tblInd', table.indent) : ''}<w:tblBorders>${lines}</w:tblBorders><w:tblLayout w:type="fixed"/>`;
  if (table.cellMargins) xml += margins('tblCellMar', table.cellMargins);
  xml += `</w:tblPr><w:tblGrid>${table.columnWidths.map((twips) => `<w:gridCol w:w="${twips}"/>`).join('')}</w:tblGrid>`;
  const placed = withMergeContinuations(table.rows);
  table.rows.forEach((row, r) => {
    const properties = on('cantSplit', row.cantSplit) + on('tblHeader', row.header);
    xml += `<w:tr>${properties ? `<w:trPr>${properties}</w:trPr>` : ''}${placed[r].map(cellXml).join('')}</w:tr>`;
  });
  return `${xml}</w:tbl>`;
}

const HYPERLINK_RELATIONSHIP = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink';

interface PackingContext {
  file: { Numbering: { createConcreteNumberingInstance(reference: string, instance: number): void } };
  viewWrapper: { Relationships: { createRelationship(id: string, type: string, target: string, mode: string): unknown } };
}

/**
 * Body XML written here, standing among the library's objects: when the file
 * is packed it adds the hyperlinks' relationships and the lists' numbering
 * instances its text refers to, as the library's own paragraphs do, and hands
 * the text to the packer as it is. It counts as a paragraph, so a table cell
 * that ends with it gets no extra empty one.
 */
export class WrittenXml extends Paragraph {
  private readonly links: Array<{ id: string; target: string }> = [];
  private readonly lists: Array<{ reference: string; instance: number }> = [];
  private text = '';

  constructor() {
    super({});
  }

  get isEmpty(): boolean {
    return this.text === '';
  }

  append(xml: string): void {
    this.text += xml;
  }

  /** The relationship id the written hyperlink names. */
  link(target: string, id: string): string {
    this.links.push({ id, target });
    return `rId${id}`;
  }

  numbered(reference: string, instance: number): void {
    this.lists.push({ reference, instance });
  }

  override prepForXml(context: object): XmlTree {
    const { file, viewWrapper } = context as PackingContext;
    for (const { id, target } of this.links) viewWrapper.Relationships.createRelationship(id, HYPERLINK_RELATIONSHIP, target, 'External');
    for (const { reference, instance } of this.lists) file.Numbering.createConcreteNumberingInstance(reference, instance);
    return { [RAW_XML]: this.text };
  }
}
