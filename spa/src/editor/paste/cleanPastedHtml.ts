const BLOCK_TAGS = new Set([
  'ADDRESS', 'ARTICLE', 'ASIDE', 'BLOCKQUOTE', 'DD', 'DETAILS', 'DIV', 'DL', 'DT', 'FIELDSET', 'FIGCAPTION',
  'FIGURE', 'FOOTER', 'FORM', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'HEADER', 'HR', 'LI', 'MAIN', 'NAV', 'OL',
  'P', 'PRE', 'SECTION', 'SUMMARY', 'TABLE', 'TBODY', 'TD', 'TFOOT', 'TH', 'THEAD', 'TR', 'UL',
]);
const PREFORMATTED_TAGS = new Set(['PRE', 'CODE', 'TEXTAREA', 'SCRIPT', 'STYLE']);
const PRESERVING_WHITE_SPACE = /(?:^|;)\s*white-space\s*:\s*(?:pre|pre-wrap|pre-line|break-spaces)\s*(?:!important\s*)?(?:;|$)/i;
const LAYOUT_WHITESPACE = /^[ \t\n\r\f]*$/;

function isBlock(node: Node | null): boolean {
  return node !== null && node.nodeType === 1 && BLOCK_TAGS.has((node as Element).tagName);
}

function isPreformatted(element: Element): boolean {
  return PREFORMATTED_TAGS.has(element.tagName) || PRESERVING_WHITE_SPACE.test(element.getAttribute('style') ?? '');
}

function removeLayoutWhitespace(element: Element): boolean {
  let removed = false;
  for (const child of Array.from(element.childNodes)) {
    if (child.nodeType === 3) {
      if (LAYOUT_WHITESPACE.test(child.nodeValue ?? '') && (isBlock(child.previousSibling) || isBlock(child.nextSibling))) {
        child.remove();
        removed = true;
      }
    } else if (child.nodeType === 1 && !isPreformatted(child as Element)) {
      removed = removeLayoutWhitespace(child as Element) || removed;
    }
  }
  return removed;
}

/**
 * Drops the indentation text between block elements that other applications
 * put into copied HTML, which would otherwise turn into stray spaces. The HTML
 * is parsed inertly: nothing in it loads or runs.
 */
export function cleanPastedHtml(html: string): string {
  const parsed = new DOMParser().parseFromString(html, 'text/html');
  return removeLayoutWhitespace(parsed.body) ? parsed.body.innerHTML : html;
}
