/** The document editor's scrolling area. */
export const EDITOR_SCROLL_CLASS = 'vt-editor-scroll';
/** The editor's class while it lays out only some of its top-level blocks (see editorBase.css). */
export const WINDOWED_CLASS = 'vt-windowed';
/** The class of each top-level block that is laid out; the others are not displayed. */
export const SHOWN_BLOCK_CLASS = 'vt-shown';
/** The element standing in for a run of blocks that are not laid out, as tall as they are. */
export const BLOCK_SPACER_CLASS = 'vt-block-spacer';
export const SPACER_HEIGHT_PROPERTY = '--vt-block-spacer-height';
