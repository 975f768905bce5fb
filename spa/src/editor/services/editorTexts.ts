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
  remoteUpdated: string;
  remoteUpdateAvailable: string;
  reviewRemoteUpdate: string;
  conflictLoadFailed: string;
  conflictTitle: string;
  conflictDescription: string;
  localDraft: string;
  remoteVersion: string;
  useRemote: string;
  saveMerged: string;
  conflictSaveFailed: string;
  shareClose: string;
  historyTitle: string;
  historyDescription: string;
  historyLoadFailed: string;
  historyEmpty: string;
  historySafetySnapshot: string;
  historyCompareWith: string;
  historyCurrent: string;
  historyLoadingDiff: string;
  historyNoChanges: string;
  historyTitleChanged: string;
  historyLinesOmitted: string;
  restoreVersion: string;
  historyConflict: string;
  historyRestoreFailed: string;
  wechatCoverSavedWithDocument: string;
  wechatCoverModeLabel: string;
  wechatCoverDefault: string;
  wechatCoverDefaultHint: string;
  wechatCoverArticle: string;
  wechatCoverArticleHint: string;
  wechatCoverAi: string;
  wechatCoverAiHint: string;
  wechatCoverRatio: string;
  wechatCoverRatioPlaceholder: string;
  wechatCoverGenerateFailed: string;
  wechatCoverDefaultPreview: string;
  wechatCoverPreview: string;
  wechatCoverArticleEmpty: string;
  wechatCoverPromptPlaceholder: string;
  wechatCoverReferenceUpload: string;
  wechatCoverReferenceHint: string;
  wechatCoverReferenceInvalid: string;
  wechatCoverReading: string;
  wechatCoverReferenceFailed: string;
  wechatCoverReferenceRemove: string;
  wechatCoverGenerate: string;
  wechatCoverRegenerate: string;
  wechatCoverSave: string;
  wechatCoverSaveFailed: string;
  wechatCoverImageFailed: string;
  historySource: Record<'web' | 'mcp' | 'restore', string>;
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
