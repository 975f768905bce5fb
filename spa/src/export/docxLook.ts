import {
  AlignmentType,
  BorderStyle,
  LevelFormat,
  LineRuleType,
  ShadingType,
  UnderlineType,
  type ILevelsOptions,
  type IStylesOptions,
} from 'docx';

// The Word file's own look: page, fonts, colours, styles and list geometry,
// independent of the document's theme. Lengths in twips, font sizes in
// half-points, borders in eighths of a point.

export const PAGE = { width: 11906, height: 16838, margin: 1440, headerFooter: 708 } as const;
export const CONTENT_WIDTH = PAGE.width - 2 * PAGE.margin;
export const TWIPS_PER_PX = 15;
export const MAX_IMAGE_WIDTH_PX = 560;
export const MAX_IMAGE_HEIGHT_PX = 720;

export const COLOR = {
  text: '1F2328',
  strong: '34383F',
  mid: '626872',
  faint: '949AA3',
  lines: 'DDD8CB',
  tableHeader: 'F6F4EE',
  quote: 'FDFCF9',
  accent: 'B93B28',
  link: '0969DA',
  inlineCode: 'F0F0F0',
  codeBlock: 'F6F8FA',
} as const;

const BODY_FONT_NAME = 'Arial Unicode MS';
export const BODY_FONT = { ascii: BODY_FONT_NAME, hAnsi: BODY_FONT_NAME, cs: BODY_FONT_NAME, eastAsia: BODY_FONT_NAME };
export const CODE_FONT = { ascii: 'Consolas', hAnsi: 'Consolas', cs: 'Consolas', eastAsia: BODY_FONT_NAME };

const CJK = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}]/u;

/** Code text with Chinese, Japanese or Korean characters keeps the body font, which has them. */
export function codeFontFor(text: string): typeof BODY_FONT {
  return CJK.test(text) ? BODY_FONT : CODE_FONT;
}

const auto = LineRuleType.AUTO;

export const DOCX_STYLES: IStylesOptions = {
  default: {
    document: {
      run: { font: BODY_FONT, size: 22, color: COLOR.text, language: { eastAsia: 'zh-CN' } },
      paragraph: { spacing: { after: 140, line: 320, lineRule: auto } },
    },
    title: {
      run: { font: BODY_FONT, size: 56, bold: true, color: COLOR.text },
      paragraph: {
        spacing: { before: 0, after: 320, line: 360, lineRule: auto },
        keepNext: true,
        border: { bottom: { style: BorderStyle.SINGLE, size: 10, color: COLOR.accent, space: 10 } },
      },
    },
    heading1: {
      run: { size: 34, bold: true, color: COLOR.accent },
      paragraph: { spacing: { before: 320, after: 160, line: 320, lineRule: auto }, keepNext: true, keepLines: true, outlineLevel: 0 },
    },
    heading2: {
      run: { size: 28, bold: true, color: COLOR.strong },
      paragraph: { spacing: { before: 260, after: 120, line: 300, lineRule: auto }, keepNext: true, keepLines: true, outlineLevel: 1 },
    },
    heading3: {
      run: { size: 24, bold: true, color: COLOR.strong },
      paragraph: { spacing: { before: 200, after: 100, line: 290, lineRule: auto }, keepNext: true, keepLines: true, outlineLevel: 2 },
    },
    heading4: {
      run: { size: 22, bold: true, color: COLOR.mid },
      paragraph: { spacing: { before: 160, after: 80 }, keepNext: true, keepLines: true, outlineLevel: 3 },
    },
    heading5: {
      run: { size: 21, bold: true, color: COLOR.mid },
      paragraph: { spacing: { before: 140, after: 60 }, keepNext: true, keepLines: true, outlineLevel: 4 },
    },
    heading6: {
      run: { size: 20, bold: true, color: COLOR.mid },
      paragraph: { spacing: { before: 120, after: 60 }, keepNext: true, keepLines: true, outlineLevel: 5 },
    },
    hyperlink: { run: { font: BODY_FONT, color: COLOR.link, underline: { type: UnderlineType.SINGLE } } },
  },
  paragraphStyles: [
    {
      id: 'VantrelQuote',
      name: 'Vantrel Quote',
      basedOn: 'Normal',
      next: 'Normal',
      quickFormat: true,
      run: { font: BODY_FONT, color: COLOR.mid, italics: true },
      paragraph: {
        indent: { start: 420, end: 120 },
        spacing: { before: 40, after: 100, line: 300, lineRule: auto },
        border: { left: { style: BorderStyle.SINGLE, size: 14, color: COLOR.accent, space: 14 } },
        shading: { type: ShadingType.CLEAR, fill: COLOR.quote, color: 'auto' },
        keepLines: true,
      },
    },
    {
      id: 'VantrelCode',
      name: 'Vantrel Code',
      basedOn: 'Normal',
      next: 'VantrelCode',
      quickFormat: true,
      run: { font: CODE_FONT, size: 19, color: COLOR.strong, noProof: true },
      paragraph: { spacing: { before: 0, after: 0, line: 280, lineRule: auto }, keepLines: true },
    },
    {
      id: 'VantrelCaption',
      name: 'Vantrel Caption',
      basedOn: 'Normal',
      next: 'Normal',
      quickFormat: true,
      run: { font: BODY_FONT, size: 18, color: COLOR.mid, italics: true },
      paragraph: { alignment: AlignmentType.CENTER, spacing: { before: 0, after: 180, line: 260, lineRule: auto }, keepLines: true },
    },
    {
      id: 'VantrelTableText',
      name: 'Vantrel Table Text',
      basedOn: 'Normal',
      next: 'VantrelTableText',
      quickFormat: true,
      run: { font: BODY_FONT, size: 20, color: COLOR.text },
      paragraph: { spacing: { before: 0, after: 40, line: 280, lineRule: auto } },
    },
  ],
};

export const MAX_LIST_DEPTH = 5;

/** Number and text positions of a list at a nesting depth (capped at 5). */
export function listGeometry(depth: number): { numberAt: number; textAt: number } {
  const level = Math.min(Math.max(depth, 0), MAX_LIST_DEPTH);
  return { numberAt: 360 + level * 360, textAt: 720 + level * 360 };
}

const BULLETS = ['•', '◦', '▪'];

/** The one numbering level a list at a nesting depth uses (each list is numbered on its own). */
export function listLevel(kind: 'ordered' | 'bullet', start: number, depth: number): ILevelsOptions {
  const level = Math.min(Math.max(depth, 0), MAX_LIST_DEPTH);
  const { numberAt, textAt } = listGeometry(level);
  return {
    level,
    format: kind === 'ordered' ? LevelFormat.DECIMAL : LevelFormat.BULLET,
    text: kind === 'ordered' ? `%${level + 1}.` : BULLETS[level % BULLETS.length],
    start: kind === 'ordered' ? start : 1,
    alignment: AlignmentType.START,
    style: {
      run: { font: BODY_FONT, color: COLOR.strong },
      paragraph: {
        indent: { start: textAt, hanging: textAt - numberAt },
        tabStops: [{ type: 'left', position: textAt }],
        spacing: { after: 80, line: 280, lineRule: auto },
      },
    },
  } as ILevelsOptions;
}
