// The print view: a cleaned copy of the editor pane's printable area, shown
// alone while the page prints. The pane marks its root, its printable area
// and its theme's style element.

import { drawPendingFormulas } from '../editor/views/mathView';

export const PRINT_ROOT_ID = 'vantrel-print-root';
const PRINTING_CLASS = 'vantrel-printing';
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

/** The theme's rules with their dark-mode selectors switched off. */
export function withoutDarkSelectors(css: string): string {
  return css.replace(/\.dark(?=[\s.:#[])/g, '.vantrel-print-dark-disabled');
}

function cleanCopy(copy: HTMLElement): void {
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

export function mountPrintView(source: HTMLElement): HTMLElement {
  document.getElementById(PRINT_ROOT_ID)?.remove();
  const root = document.createElement('main');
  root.id = PRINT_ROOT_ID;
  const theme = documentTheme(source);
  if (theme) {
    const style = theme.cloneNode(true) as HTMLStyleElement;
    style.textContent = withoutDarkSelectors(theme.textContent ?? '');
    root.append(style);
  }
  const copy = source.cloneNode(true) as HTMLElement;
  copy.removeAttribute('data-vantrel-print-source');
  copy.classList.add('vantrel-print-document');
  // Formulas far from the screen were never drawn in the editor; on paper they all show.
  drawPendingFormulas(copy);
  cleanCopy(copy);
  for (const surface of Array.from(copy.querySelectorAll('.ProseMirror'))) groupTopLevelBlocks(surface);
  root.append(copy);
  document.body.append(root);
  document.documentElement.classList.add(PRINTING_CLASS);
  document.body.classList.add(PRINTING_CLASS);
  return root;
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
