import { describe, expect, it } from 'vitest';
import { cleanPastedHtml } from '../../src/editor/paste/cleanPastedHtml';
import {
  htmlImageSources,
  isExternalImageUrl,
  isStoredImagePath,
  pastedImageFile,
  replaceHtmlImageSources,
} from '../../src/editor/paste/pastedImages';

describe('cleanPastedHtml', () => {
  it.each([
    ['whitespace only inside pre stays as given', '<pre>\n  a\n\n  b\n</pre>', '<pre>\n  a\n\n  b\n</pre>'],
    ['layout whitespace between blocks goes', '<ul>\n  <li>a</li>\n  <li>b</li>\n</ul>', '<ul><li>a</li><li>b</li></ul>'],
    ['spaces between inline elements stay', '<p><b>a</b> <i>b</i></p>', '<p><b>a</b> <i>b</i></p>'],
    [
      'a pre-wrap element is left alone',
      '<div style="white-space: pre-wrap">\n<p>x</p>\n</div>\n<p>y</p>',
      '<div style="white-space: pre-wrap">\n<p>x</p>\n</div><p>y</p>',
    ],
  ])('%s', (_, html, expected) => {
    expect(cleanPastedHtml(html)).toBe(expected);
  });

  it('returns the very same text when nothing changed', () => {
    const html = '<meta charset="utf-8"><p>kept   as is</p>';
    expect(cleanPastedHtml(html)).toBe(html);
  });
});

describe('pastedImageFile', () => {
  it.each([
    ['data:image/png;base64,iVBORw0KGgo=', 0, 'pasted-1.png', 'image/png', 8],
    ['data:image/svg+xml,%3Csvg%2F%3E', 2, 'pasted-3.svgxml', 'image/svg+xml', 6],
    ['data:image/svg+xml;charset=utf-8,<svg/>', 0, 'pasted-1.svgxml', 'image/svg+xml', 6],
    ['data:image/X-ICON;base64,AAAA', 1, 'pasted-2.xicon', 'image/x-icon', 3],
    ['data:image/+;base64,AAAA', 0, 'pasted-1.png', 'image/+', 3],
  ])('%s → %s', (url, index, name, type, size) => {
    const file = pastedImageFile(url, index)!;
    expect(file.name).toBe(name);
    expect(file.type).toBe(type);
    expect(file.size).toBe(size);
  });

  it.each([
    ['not an image', 'data:text/plain;base64,aGk='],
    ['undecodable base64', 'data:image/png;base64,@@@'],
    ['broken percent escape', 'data:image/svg+xml,%zz'],
    ['empty data', 'data:image/png;base64,'],
    ['no data URL', 'https://x.test/a.png'],
  ])('%s gives none', (_, url) => {
    expect(pastedImageFile(url, 0)).toBeNull();
  });
});

describe('image sources in pasted HTML', () => {
  const html = `<p><img src="https://a.test/1.png?x=1&amp;y=2"><img alt=x src='/rel.png' ><IMG SRC=https://a.test/1.png?x=1&amp;y=2> <img src=" https://b.test/2.gif "></p>`;

  it('lists distinct decoded, trimmed sources in order', () => {
    expect(htmlImageSources(html)).toEqual(['https://a.test/1.png?x=1&y=2', '/rel.png', 'https://b.test/2.gif']);
  });

  it('rewrites mapped sources with the value escaped, in double quotes', () => {
    const out = replaceHtmlImageSources(
      html,
      new Map([
        ['https://a.test/1.png?x=1&y=2', 'vantrel-local-image://a"onerror="alert(1)'],
        ['/rel.png', '/images/u/a/0123abcd.png'],
      ]),
    );
    expect(out).not.toContain('"onerror="');
    expect(out.match(/src="vantrel-local-image:\/\/a&quot;onerror=&quot;alert\(1\)"/gi)).toHaveLength(2);
    expect(out).toContain(`<img alt=x src="/images/u/a/0123abcd.png" >`);
    expect(out).toContain('src=" https://b.test/2.gif "');
  });

  it.each([
    ['https://img.test/u/owner_1/0123abcd.webp?x#y', true, false],
    ['/images/u/o/deadbeef00.jpg', true, false],
    ['https://img.test/u/o/DEADBEEF.jpg', false, true],
    ['https://img.test/u/o/0123abcd.jpeg', false, true],
    ['ftp://img.test/a.png', false, false],
    ['', false, false],
  ])('%j: stored %s, external %s', (url, stored, external) => {
    expect(isStoredImagePath(url)).toBe(stored);
    expect(isExternalImageUrl(url)).toBe(external);
  });
});
