import { describe, expect, it } from 'vitest';
import {
  extractImageReferences,
  normalizeImportPath,
  resolveImageReference,
  rewriteImageReferences,
} from '../../../src/library/transfer/documentTransferCore';

describe('import paths', () => {
  it.each([
    ['notes/a.md', 'notes/a.md'],
    ['./notes//./a.md', 'notes/a.md'],
    ['notes\\sub\\a.md', 'notes/sub/a.md'],
    ['a/b/../c.md', 'a/c.md'],
    ['../evil.md', null],
    ['a/../../x.md', null],
    ['/abs.md', null],
    ['\\abs.md', null],
    ['', null],
    ['./', null],
    ['bad\0name.md', null],
  ])('%j -> %j', (path, expected) => {
    expect(normalizeImportPath(path)).toBe(expected);
  });

  it.each([
    ['notes/a.md', 'img/p.png', 'notes/img/p.png'],
    ['notes/a.md', ' <../img/my photo.png> ', 'img/my photo.png'],
    ['notes/a.md', 'img/my%20photo.png?raw=1#top', 'notes/img/my photo.png'],
    ['a.md', '../../escape.png', null],
    ['a.md', 'https://example.com/p.png', null],
    ['a.md', '//cdn.example/p.png', null],
    ['a.md', 'data:image/png;base64,AAAA', null],
    ['a.md', '#anchor', null],
    ['a.md', 'bad%zzescape.png', null],
    ['a.md', '', null],
  ])('reference %j in %j resolves to %j', (file, reference, expected) => {
    expect(resolveImageReference(file, reference)).toBe(expected);
  });
});

describe('image reference rewriting', () => {
  it('rewrites Markdown and HTML targets in place and leaves unknown ones', () => {
    const markdown = [
      '![a](img/p.png "title")',
      '![b](<img/my photo.png>)',
      "<img alt='x' src='img/my photo.png'>",
      '<img src=img/p.png>',
      '![c](../../escape.png)',
    ].join('\n');
    const urls = new Map([
      ['img/p.png', 'https://img.test/u/1/aaaa.png'],
      ['img/my photo.png', 'https://img.test/u/1/bbbb.png'],
    ]);
    expect(rewriteImageReferences(markdown, urls)).toBe(
      [
        '![a](https://img.test/u/1/aaaa.png "title")',
        '![b](<https://img.test/u/1/bbbb.png>)',
        '<img alt=\'x\' src="https://img.test/u/1/bbbb.png">',
        '<img src="https://img.test/u/1/aaaa.png">',
        '![c](../../escape.png)',
      ].join('\n'),
    );
    expect(rewriteImageReferences(markdown, new Map())).toBe(markdown);
    expect(extractImageReferences(markdown)).toEqual(['img/p.png', 'img/my photo.png', '../../escape.png']);
  });
});
