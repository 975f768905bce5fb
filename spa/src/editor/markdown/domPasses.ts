import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import { Transform } from '@tiptap/pm/transform';
import { wrappingLink } from '../nodes/image';
import { TABLE_WIDTHS_ATTRIBUTE, isStoredColumnWidth } from './tableWidths';
import { CONTAINS_TASKS_ATTRIBUTE, TASK_CHECKED_ATTRIBUTE, TASK_ITEM_ATTRIBUTE } from './taskLists';

/**
 * Passes over the parser's HTML before the editor reads it, for what the editor's DOM
 * reading cannot express by itself.
 */

function directChildren(element: Element, tag: string): Element[] {
  return Array.from(element.children).filter((child) => child.tagName.toLowerCase() === tag);
}

function makeTaskList(ownerDocument: Document, items: Element[]): Element {
  const list = ownerDocument.createElement('ul');
  list.setAttribute('data-type', 'taskList');
  for (const item of items) {
    item.setAttribute('data-type', 'taskItem');
    item.setAttribute('data-checked', item.getAttribute(TASK_CHECKED_ATTRIBUTE) === 'true' ? 'true' : 'false');
    item.removeAttribute(TASK_ITEM_ATTRIBUTE);
    item.removeAttribute(TASK_CHECKED_ATTRIBUTE);
    // The editor reads a task item's content from its first "div"; without this wrapper
    // that would be a block-math element somewhere inside the item.
    const content = ownerDocument.createElement('div');
    while (item.firstChild) content.appendChild(item.firstChild);
    item.appendChild(content);
    list.appendChild(item);
  }
  return list;
}

/** A list holding task items becomes one list per run of task or ordinary items, in place. */
export function splitMixedTaskLists(root: ParentNode): void {
  for (const list of Array.from(root.querySelectorAll(`[${CONTAINS_TASKS_ATTRIBUTE}]`))) {
    const ownerDocument = list.ownerDocument;
    const runs: { task: boolean; items: Element[] }[] = [];
    for (const item of directChildren(list, 'li')) {
      const task = item.hasAttribute(TASK_ITEM_ATTRIBUTE);
      const run = runs[runs.length - 1];
      if (run && run.task === task) run.items.push(item);
      else runs.push({ task, items: [item] });
    }
    list.removeAttribute(CONTAINS_TASKS_ATTRIBUTE);
    const replacements = runs.map((run) => {
      if (run.task) return makeTaskList(ownerDocument, run.items);
      const plain = list.cloneNode(false) as Element;
      for (const item of run.items) plain.appendChild(item);
      return plain;
    });
    list.replaceWith(...replacements);
  }
}

/** Each cell takes its column's width from the list carried by its table; the list goes. */
export function applyTableWidths(root: ParentNode): void {
  for (const table of Array.from(root.querySelectorAll(`table[${TABLE_WIDTHS_ATTRIBUTE}]`))) {
    const widths = (table.getAttribute(TABLE_WIDTHS_ATTRIBUTE) ?? '').split(',').map(Number);
    table.removeAttribute(TABLE_WIDTHS_ATTRIBUTE);
    for (const row of Array.from(table.querySelectorAll('tr'))) {
      Array.from(row.children).forEach((cell, index) => {
        if (isStoredColumnWidth(widths[index])) cell.setAttribute('colwidth', String(widths[index]));
      });
    }
  }
}

/** The parser ends every code block's text with a line feed that is not part of the code. */
export function trimCodeBlockEndings(root: ParentNode): void {
  for (const code of Array.from(root.querySelectorAll('pre > code'))) {
    const last = code.lastChild;
    if (last && last.nodeType === 3 && last.nodeValue?.endsWith('\n')) last.nodeValue = last.nodeValue.slice(0, -1);
  }
}

// Inline elements after which a line feed is a soft line break in the text: a space.
const INLINE_MARK_TAGS = new Set(['a', 'em', 'strong', 's', 'code', 'span']);

/**
 * The line feed the parser writes after a tag (a break, a block) is not content; after
 * emphasis, a link or code it is a soft line break, which reads as a space.
 */
export function dropLineFeedsAfterElements(root: Node): void {
  let child = root.firstChild;
  while (child) {
    const previous = child.previousSibling;
    if (child.nodeType === 1) {
      const tag = (child as Element).tagName.toLowerCase();
      if (tag !== 'pre' && tag !== 'code') dropLineFeedsAfterElements(child);
    } else if (
      child.nodeType === 3 &&
      previous?.nodeType === 1 &&
      !INLINE_MARK_TAGS.has((previous as Element).tagName.toLowerCase()) &&
      child.nodeValue?.startsWith('\n')
    ) {
      child.nodeValue = child.nodeValue.slice(1);
    }
    child = child.nextSibling;
  }
}

const PRESERVE_WHITESPACE = 'white-space: pre';
const COLLAPSIBLE = /^[ \t\r\n\f]+/;

/**
 * Inline code keeps its spaces as written (the editor's reading collapses whitespace as
 * HTML does). The text after code that ends in a space would then lose its own leading
 * space, so that space is kept too; and where nothing follows such code in its block, the
 * reading would strip its trailing spaces, so a break goes after it (`dropTrailingBreaks`
 * removes it from the read document). Answers whether such a break was added.
 */
export function keepCodeSpanWhitespace(root: DocumentFragment | Element): boolean {
  const ownerDocument = root.ownerDocument ?? (root as unknown as Document);
  let breaksAdded = false;
  for (const code of Array.from(root.querySelectorAll('code'))) {
    if (code.closest('pre')) continue;
    code.setAttribute('style', PRESERVE_WHITESPACE);
    const last = code.lastChild;
    if (!last || last.nodeType !== 3 || !/[ \t]$/.test(last.nodeValue ?? '')) continue;
    const block = code.parentElement?.closest('p, li, td, th, h1, h2, h3, h4, h5, h6') ?? root;
    const walker = ownerDocument.createTreeWalker(block, 4 /* text nodes */);
    walker.currentNode = last;
    let next = walker.nextNode() as Text | null;
    while (next && next.nodeValue === '') next = walker.nextNode() as Text | null;
    if (!next) {
      code.after(ownerDocument.createElement('br'));
      breaksAdded = true;
      continue;
    }
    if (!COLLAPSIBLE.test(next.nodeValue ?? '')) continue;
    next.nodeValue = (next.nodeValue ?? '').replace(COLLAPSIBLE, '');
    const space = ownerDocument.createElement('span');
    space.setAttribute('style', PRESERVE_WHITESPACE);
    space.textContent = ' ';
    next.before(space);
  }
  return breaksAdded;
}

/** Removes hard breaks that end a text block; they write nothing and are never read from a body. */
export function dropTrailingBreaks(doc: ProseMirrorNode): ProseMirrorNode {
  const ends: { from: number; to: number }[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    let end = pos + node.nodeSize - 1;
    let from = end;
    for (let i = node.childCount - 1; i >= 0 && node.child(i).type.name === 'hardBreak'; i--) from -= node.child(i).nodeSize;
    if (from < end) ends.push({ from, to: end });
    return false;
  });
  if (ends.length === 0) return doc;
  const transform = new Transform(doc);
  for (const range of ends.reverse()) transform.delete(range.from, range.to);
  return transform.doc;
}

function isBlankInline(node: Node): boolean {
  return node.nodeType === 3 ? (node.nodeValue ?? '').trim() === '' : false;
}

/** Moves `element` up to be a child of `ancestor`, splitting every element in between. */
function splitAround(element: Element, ancestor: Element): void {
  let parent = element.parentElement;
  while (parent && parent !== ancestor) {
    const after = parent.cloneNode(false) as Element;
    while (element.nextSibling) after.appendChild(element.nextSibling);
    parent.after(element, after);
    if (!after.hasChildNodes()) after.remove();
    const next = element.parentElement;
    if (!parent.hasChildNodes()) parent.remove();
    parent = next;
  }
}

/**
 * An image is a block: a paragraph holding one splits into before, the image and after.
 * A link around nothing but the image goes with it, so that the image keeps the link.
 */
export function liftImagesOutOfParagraphs(root: ParentNode): void {
  for (const image of Array.from(root.querySelectorAll('p img'))) {
    const paragraph = image.closest('p');
    if (!paragraph) continue;
    const link = wrappingLink(image);
    const unit = link && paragraph.contains(link) ? link : image;
    splitAround(unit, paragraph);
    const after = paragraph.cloneNode(false) as Element;
    while (unit.nextSibling) after.appendChild(unit.nextSibling);
    paragraph.after(unit, after);
    for (const part of [paragraph, after]) {
      if (Array.from(part.childNodes).every(isBlankInline)) part.remove();
    }
  }
}

const BLOCK_TAGS = new Set(['ul', 'ol', 'pre', 'blockquote', 'table', 'hr', 'div', 'img', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6']);

function isLinkedImage(element: Element): boolean {
  const image = element.firstElementChild;
  return image !== null && image.tagName.toLowerCase() === 'img' && wrappingLink(image) === element;
}

/** Marks the paragraphs added below, which do not make a list loose. */
export const ADDED_PARAGRAPH_ATTRIBUTE = 'data-added-item-paragraph';

/** An item whose text is empty starts with a block; the editor's items start with a paragraph. */
export function openItemsWithParagraph(root: ParentNode): void {
  for (const listItem of Array.from(root.querySelectorAll('li'))) {
    // A task item's content is its wrapper.
    const item = listItem.getAttribute('data-type') === 'taskItem' ? (listItem.querySelector(':scope > div') ?? listItem) : listItem;
    let first = item.firstChild;
    while (first && first.nodeType === 3 && (first.nodeValue ?? '').trim() === '') first = first.nextSibling;
    if (first && first.nodeType === 1 && (BLOCK_TAGS.has((first as Element).tagName.toLowerCase()) || isLinkedImage(first as Element))) {
      const paragraph = item.ownerDocument.createElement('p');
      paragraph.setAttribute(ADDED_PARAGRAPH_ATTRIBUTE, '');
      item.insertBefore(paragraph, first);
    }
  }
}

/** Runs every pass; `breaksAdded` tells that the read document needs `dropTrailingBreaks`. */
export function runLoadPasses(root: DocumentFragment | Element): { breaksAdded: boolean } {
  splitMixedTaskLists(root);
  applyTableWidths(root);
  trimCodeBlockEndings(root);
  dropLineFeedsAfterElements(root);
  const breaksAdded = keepCodeSpanWhitespace(root);
  liftImagesOutOfParagraphs(root);
  openItemsWithParagraph(root);
  return { breaksAdded };
}
