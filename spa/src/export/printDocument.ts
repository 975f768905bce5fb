import { PRINTING_CLASS } from './printView';

// The print view as a document of its own, for the shell to print from a
// view of its own while the page stays as it is: the page's style sheets by
// their addresses, its inline styles copied, the view in the body.

const escapeAttribute = (text: string) => text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

export function printDocumentHtml(root: HTMLElement, page: Document = document): string {
  const head = ['<meta charset="utf-8">'];
  for (const node of Array.from(page.head.querySelectorAll('link[rel~="stylesheet"], style'))) {
    if (node instanceof HTMLLinkElement) head.push(`<link rel="stylesheet" href="${escapeAttribute(node.href)}">`);
    // A style's text cannot end its element early.
    else head.push(`<style>${(node.textContent ?? '').replace(/<\/style/gi, '<\\/style')}</style>`);
  }
  const lang = escapeAttribute(page.documentElement.lang);
  return `<!doctype html><html lang="${lang}" class="${PRINTING_CLASS}"><head>${head.join('')}</head><body class="${PRINTING_CLASS}">${root.outerHTML}</body></html>`;
}
