/** The texts of the editor page around the panes: tabs, notices, panels and outline. */
export interface EditorPageTexts {
  tabsLabel: string;
  newDocument: string;
  closeTab: string;
  closeOtherTabs: string;
  closeTabsLeft: string;
  closeTabsRight: string;
  closeAllTabs: string;
  tabActions: string;
  importedLocalDraft: string;
  tabsClosed: string;
  tabsCloseFailed: string;
  undoCloseTabs: string;
  dismissTabsNotice: string;
  noOpenTabs: string;
  noOpenDocument: string;
  backToList: string;
  loginRequiredHint: string;
  goLogin: string;
  documentsPanel: string;
  outlinePanel: string;
  resizeDocuments: string;
  resizeOutline: string;
  expandPanel: string;
  collapsePanel: string;
  emptyOutline: string;
}
