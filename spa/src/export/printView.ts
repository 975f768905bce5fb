// The print view: the editor pane's printable area as it goes on paper. The
// pane's frame (cover, title) is copied; each editor in it is printed from
// its document, not from what it draws on screen, which may be only the part
// near the view. The pane marks its root, its printable area and its theme's
// style element.

import type { Editor } from '@tiptap/core';
import { DOMSerializer } from '@tiptap/pm/model';
import { drawPendingFormulas } from '../editor/views/mathView';

export const PRINT_ROOT_ID = 'vantrel-print-root';
export const PRINTING_CLASS = 'vantrel-printing';
const IMAGE_WAIT_MS = 10_000;

// WebKit paints each printed page by walking every child of the block the
// page lies in, so a long document's thousands of top-level blocks in one
// container made printing take time in the square of its length (1 MB, about
// 1,000 pages: 62 s, against 17 s with the blocks grouped). Plain divs let it
// pass over whole groups; margins collapse through them as before.
export const PRINT_GROUP_BLOCKS = 40;
export const PRINT_GROUP_CLASS = 'vantrel-print-group';
const HEADING = /^H[1-6]$/;

const SEARCH_CLASSES = ['vt-page-search-match', 'vt-page-search-current', 'vt-page-search-title-match', 'vt-page-search-title-current'];
const ANCHOR_CLASSES = ['vt-agent-anchor', 'vt-agent-anchor-current'];
const EDITOR_SELECTOR = '.ProseMirror';

type EditorElement = HTMLElement & { editor?: Editor };

/** The theme's rules with their dark-mode selectors switched off. */
export function withoutDarkSelectors(css: string): string {
  return css.replace(/\.dark(?=[\s.:#[])/g, '.vantrel-print-dark-disabled');
}

function cleanCopy(copy: HTMLElement): void {
  const document = copy.ownerDocument;
  for (const element of [copy, ...Array.from(copy.querySelectorAll<HTMLElement>('*'))]) {
    for (const name of Array.from(element.classList)) {
      if (name.startsWith('dark:')) element.classList.remove(name);
    }
    element.classList.remove(...SEARCH_CLASSES, ...ANCHOR_CLASSES);
    if (element.classList.length === 0) element.removeAttribute('class');
    element.removeAttribute('data-page-search-index');
    element.removeAttribute('data-agent-suggestion-id');
  }
  for (const title of Array.from(copy.querySelectorAll<HTMLElement>('.vt-doc-title'))) {
    const text = document.createElement('div');
    text.className = 'vantrel-print-title-text';
    text.textContent = title.getAttribute('data-title') ?? '';
    title.replaceChildren(text);
  }
  for (const button of Array.from(copy.querySelectorAll('figure > button'))) {
    const image = document.createElement('div');
    image.className = 'vantrel-print-image';
    image.append(...Array.from(button.childNodes));
    button.replaceWith(image);
  }
  for (const input of Array.from(copy.querySelectorAll<HTMLInputElement>('input'))) {
    if (input.type !== 'checkbox') input.remove();
  }
  for (const alert of Array.from(copy.querySelectorAll('[role="alert"]'))) alert.remove();
  for (const editable of Array.from(copy.querySelectorAll('[contenteditable]'))) {
    editable.removeAttribute('contenteditable');
    editable.removeAttribute('tabindex');
  }
}

/**
 * Moves the children of `container` into divs of about `size` each. A group
 * never ends on a heading, which is kept on the page of what follows it.
 */
export function groupTopLevelBlocks(container: Element, size = PRINT_GROUP_BLOCKS): void {
  const blocks = Array.from(container.children);
  if (blocks.length <= size) return;
  const ownerDocument = container.ownerDocument;
  let start = 0;
  while (start < blocks.length) {
    let end = Math.min(start + size, blocks.length);
    while (end < blocks.length && HEADING.test(blocks[end - 1].tagName)) end++;
    const group = ownerDocument.createElement('div');
    group.className = PRINT_GROUP_CLASS;
    container.insertBefore(group, blocks[start]);
    group.append(...blocks.slice(start, end));
    start = end;
  }
}

/**
 * The pane's document-theme style: in the root marked as the editor instance,
 * or else in the nearest ancestor that holds one (the pane may keep it beside
 * the printable area).
 */
function documentTheme(source: HTMLElement): HTMLStyleElement | null {
  const selector = 'style[data-vantrel-document-theme]';
  const instance = source.closest('[data-vantrel-editor-instance]')?.querySelector<HTMLStyleElement>(selector);
  if (instance) return instance;
  for (let at = source.parentElement; at; at = at.parentElement) {
    const found = at.querySelector<HTMLStyleElement>(selector);
    if (found) return found;
  }
  return null;
}

/** The pane's frame copied into `into`, each editor element left empty and noted with its copy. */
function copyFrame(node: Node, into: Document, editors: Array<[EditorElement, HTMLElement]>): Node {
  const copy = into.importNode(node, false);
  if (node instanceof HTMLElement && node.matches(EDITOR_SELECTOR)) {
    editors.push([node, copy as HTMLElement]);
    return copy;
  }
  for (const child of Array.from(node.childNodes)) copy.appendChild(copyFrame(child, into, editors));
  return copy;
}

// KaTeX places the parts of a formula (limits, scripts, fractions, large
// operators, accents) in positioned boxes, and WebKit visits every positioned
// or clipping box of the document for each page it prints: thousands of
// formulas made a long document's print take minutes (1 MB: 190 s for 2,086
// pages). On paper they are laid out in flow instead. A stack's boxes go in a
// flex column, whose items keep their margins apart, each moved down by a top
// margin as far as KaTeX shifts it and handing the same back below; the
// stack's height moves to a table cell around the column, so that the column
// still sits at the cell's bottom. A shifted operator or delimiter is raised
// or lowered on its line, and an accent moved sideways by its margins.
export const PRINT_STACK_CELL_CLASS = 'vantrel-print-stack-cell';

const negated = (length: string) => (length.startsWith('-') ? length.slice(1) : `-${length}`);

/** KaTeX's shifted boxes under `root` moved by margins and alignment instead of positioning. */
export function flattenFormulaBoxes(root: ParentNode): void {
  for (const stack of Array.from(root.querySelectorAll<HTMLElement>('.katex .vlist'))) {
    const cell = stack.ownerDocument.createElement('span');
    cell.className = PRINT_STACK_CELL_CLASS;
    cell.style.height = stack.style.height;
    stack.style.removeProperty('height');
    stack.replaceWith(cell);
    cell.append(stack);
    for (const box of Array.from(stack.children) as HTMLElement[]) {
      const top = box.style.top;
      if (!top) continue;
      box.style.removeProperty('top');
      box.style.marginTop = top;
      box.style.marginBottom = negated(top);
    }
  }
  for (const symbol of Array.from(root.querySelectorAll<HTMLElement>('.katex .op-symbol, .katex .delimcenter'))) {
    const top = symbol.style.top;
    symbol.style.removeProperty('position');
    symbol.style.removeProperty('top');
    if (top && parseFloat(top) !== 0) symbol.style.verticalAlign = negated(top);
  }
  for (const accent of Array.from(root.querySelectorAll<HTMLElement>('.katex .accent-body'))) {
    const left = accent.style.left;
    if (!left) continue;
    accent.style.removeProperty('left');
    accent.style.marginLeft = left;
    accent.style.marginRight = negated(left);
  }
}

/**
 * The editor's document as it prints: its nodes as the schema writes them,
 * with formulas drawn and images laid out as the editor shows them.
 */
function printedContent(editor: Editor, into: HTMLElement): void {
  const document = into.ownerDocument;
  into.append(DOMSerializer.fromSchema(editor.schema).serializeFragment(editor.state.doc.content, { document }));
  for (const formula of Array.from(into.querySelectorAll<HTMLElement>('[data-type="block-math"], [data-type="inline-math"]'))) {
    formula.className = formula.dataset.type === 'block-math' ? 'vt-math vt-math-block vt-math-pending' : 'vt-math vt-math-inline vt-math-pending';
  }
  drawPendingFormulas(into, 'html');
  flattenFormulaBoxes(into);
  for (const image of Array.from(into.querySelectorAll('img'))) {
    const placed = image.parentElement?.tagName === 'A' ? image.parentElement : image;
    const figure = document.createElement('figure');
    figure.className = 'vt-image-block';
    const face = document.createElement('div');
    face.className = 'vantrel-print-image';
    placed.replaceWith(figure);
    face.append(placed);
    figure.append(face);
    image.classList.add('vt-image');
    const alt = image.getAttribute('alt');
    if (alt) {
      const caption = document.createElement('figcaption');
      caption.className = 'vt-image-caption';
      caption.textContent = alt;
      figure.append(caption);
    }
  }
  groupTopLevelBlocks(into);
}

/** The print view of `source`, built in `into`: the live document, or an inert one to fill before it is shown. */
export function buildPrintView(source: HTMLElement, into: Document = document): HTMLElement {
  const root = into.createElement('main');
  root.id = PRINT_ROOT_ID;
  const theme = documentTheme(source);
  if (theme) {
    const style = into.importNode(theme, true);
    style.textContent = withoutDarkSelectors(theme.textContent ?? '');
    root.append(style);
  }
  const editors: Array<[EditorElement, HTMLElement]> = [];
  const copy = copyFrame(source, into, editors) as HTMLElement;
  copy.removeAttribute('data-vantrel-print-source');
  copy.classList.add('vantrel-print-document');
  cleanCopy(copy);
  for (const [element, empty] of editors) {
    if (element.editor) printedContent(element.editor, empty);
  }
  root.append(copy);
  return root;
}

/** Puts a built print view on the page in place of the app. */
export function showPrintView(view: HTMLElement): HTMLElement {
  document.getElementById(PRINT_ROOT_ID)?.remove();
  const root = document.adoptNode(view);
  document.body.append(root);
  document.documentElement.classList.add(PRINTING_CLASS);
  document.body.classList.add(PRINTING_CLASS);
  return root;
}

export function mountPrintView(source: HTMLElement): HTMLElement {
  return showPrintView(buildPrintView(source));
}

export function unmountPrintView(): void {
  document.getElementById(PRINT_ROOT_ID)?.remove();
  document.documentElement.classList.remove(PRINTING_CLASS);
  document.body.classList.remove(PRINTING_CLASS);
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

/** Fonts ready, images decoded (at most 10 s), then two frames. */
export async function waitForPrintView(root: HTMLElement): Promise<void> {
  await document.fonts?.ready.catch(() => undefined);
  const images = Array.from(root.querySelectorAll('img')).map((image) => image.decode().catch(() => undefined));
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<void>((resolve) => {
    timer = setTimeout(resolve, IMAGE_WAIT_MS);
  });
  await Promise.race([Promise.all(images), timeout]);
  clearTimeout(timer);
  await nextFrame();
  await nextFrame();
}
