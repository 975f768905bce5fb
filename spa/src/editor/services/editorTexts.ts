import type { ThemeGroupKey } from '../themes/themeShared';

/** The texts the editor's views and controls show; the page hands in its dictionary's `editor` section. */
export interface EditorTexts {
  placeholder: string;
  codeBlockCopy: string;
  codeBlockCopied: string;
  codeBlockCopyFailed: string;
  imageRetrying: string;
  imageBroken: string;
  uploadFailed: string;
  imageClickToEdit: string;
  imageMarkdownLabel: string;
  themeNone: string;
  wechatThemeLabel: string;
  wechatThemeGroups: Record<ThemeGroupKey, string>;
  wechatThemeNames: Record<string, string>;
  toolbar: ToolbarTexts;
  table: TableTexts;
  find: FindTexts;
  titlePlaceholder: string;
  wechatCoverTitle: string;
  charCount: string;
  uploadingImages: string;
  saving: string;
  saved: string;
  saveFailed: string;
  saveFailedBackedUp: string;
  saveBackupFailed: string;
  retrySave: string;
  resolveConflict: string;
  history: string;
  aiAssistant: string;
  rehostFailed: string;
  loading: string;
  notFound: string;
  loginRequired: string;
  dismiss: string;
  untitled: string;
}

export interface ToolbarTexts {
  hint: string;
  bold: string;
  italic: string;
  strike: string;
  code: string;
  heading1: string;
  heading2: string;
  heading3: string;
  bulletList: string;
  orderedList: string;
  taskList: string;
  insertTable: string;
  blockquote: string;
  codeBlock: string;
  link: string;
  linkPrompt: string;
  linkConfirm: string;
  linkCancel: string;
}

export interface TableTexts {
  gridSize: string;
  resizeTable: string;
  resizeConfirm: string;
  addRowAbove: string;
  addRowBelow: string;
  addColumnLeft: string;
  addColumnRight: string;
  setHeaderRow: string;
  alignLeft: string;
  alignCenter: string;
  alignRight: string;
  clearSelectedCells: string;
  clearRow: string;
  clearColumn: string;
  deleteRow: string;
  deleteColumn: string;
  deleteTable: string;
  selectRow: string;
  selectColumn: string;
  actions: string;
}

export interface FindTexts {
  find: string;
  shortcutHint: string;
  query: string;
  previous: string;
  next: string;
  close: string;
  counter: string;
  noResults: string;
  findAndReplace: string;
  replacement: string;
  replace: string;
  replaceAll: string;
  replaceHint: string;
  replaced: string;
}

/** Fills `{name}` markers of a dictionary text; the page hands in its own formatter. */
export type FormatText = (text: string, values: Record<string, string | number>) => string;
