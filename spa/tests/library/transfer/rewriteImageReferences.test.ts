import { describe, expect, it } from 'vitest';
import { rewriteImageReferences } from '../../../src/library/transfer/documentTransferCore';

const urls = new Map([
  ['a b.png', 'assets/1.png'],
  ['/images/x.png', '../assets/x.png'],
]);

describe('rewriteImageReferences', () => {
  it.each([
    ['![alt](/images/x.png "title")', '![alt](../assets/x.png "title")'],
    ['![alt]( <a b.png> )', '![alt]( <assets/1.png> )'],
    [`<img alt="x" src='/images/x.png'>`, '<img alt="x" src="../assets/x.png">'],
    ['<img src=/images/x.png width=3>', '<img src="../assets/x.png" width=3>'],
    ['![](/images/y.png) [link](/images/x.png)', '![](/images/y.png) [link](/images/x.png)'],
  ])('%s', (markdown, expected) => {
    expect(rewriteImageReferences(markdown, urls)).toBe(expected);
  });

  it('leaves the text alone with an empty map', () => {
    expect(rewriteImageReferences('![](a b.png)', new Map())).toBe('![](a b.png)');
  });
});
