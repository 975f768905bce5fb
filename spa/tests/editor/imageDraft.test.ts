import { describe, expect, it } from 'vitest';
import { imageDraftFrom, parseImageDraft } from '../../src/editor/views/imageDraft';

describe('image draft commits', () => {
  it.each([
    ['plain', '![cat](https://x.test/c.png)', { alt: 'cat', src: 'https://x.test/c.png', title: null }],
    ['surrounding and inner spaces', '  ![](  a.png   )  ', { alt: '', src: 'a.png', title: null }],
    ['a title', '![a](b.png "Title")', { alt: 'a', src: 'b.png', title: 'Title' }],
    ['a title with a quote', '![a](b.png "say "hi"")', { alt: 'a', src: 'b.png', title: 'say "hi"' }],
    ['parentheses inside the source', '![a](x(1).png)', { alt: 'a', src: 'x(1).png', title: null }],
    ['no closing parenthesis is discarded', '![a](b.png', null],
    ['a source with a space is refused', '![a](b c.png)', null],
    ['a closing bracket in the alt text is refused', '![a]b](c.png)', null],
    ['an empty source is refused', '![a]()', null],
    ['an unquoted title is refused', '![a](b.png title)', null],
    ['plain text is refused', 'hello', null],
  ])('%s', (_, draft, expected) => {
    expect(parseImageDraft(draft)).toEqual(expected);
  });

  it('builds the draft from the attributes and reads it back', () => {
    const attrs = { alt: 'A [b', src: 'vantrel-local-image://x', title: 'T' };
    expect(imageDraftFrom(attrs)).toBe('![A [b](vantrel-local-image://x "T")');
    expect(parseImageDraft(imageDraftFrom(attrs))).toEqual(attrs);
    expect(imageDraftFrom({ alt: null, src: null, title: null })).toBe('![]()');
  });
});
