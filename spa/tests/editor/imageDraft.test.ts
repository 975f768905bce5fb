import { describe, expect, it } from 'vitest';
import { imageDraftFrom, parseImageDraft } from '../../src/editor/views/imageDraft';

const image = (alt: string, src: string, title: string | null = null, linkHref: string | null = null, linkTitle: string | null = null) =>
  ({ alt, src, title, linkHref, linkTitle });

describe('image draft commits', () => {
  it.each([
    ['plain', '![cat](https://x.test/c.png)', image('cat', 'https://x.test/c.png')],
    ['surrounding and inner spaces', '  ![](  a.png   )  ', image('', 'a.png')],
    ['a title', '![a](b.png "Title")', image('a', 'b.png', 'Title')],
    ['a title with a quote', '![a](b.png "say "hi"")', image('a', 'b.png', 'say "hi"')],
    ['parentheses inside the source', '![a](x(1).png)', image('a', 'x(1).png')],
    ['a linked image', '[![b](s.svg "t")](https://ci.test/p "go")', image('b', 's.svg', 't', 'https://ci.test/p', 'go')],
    ['no closing parenthesis is discarded', '![a](b.png', null],
    ['a source with a space is refused', '![a](b c.png)', null],
    ['a closing bracket in the alt text is refused', '![a]b](c.png)', null],
    ['an empty source is refused', '![a]()', null],
    ['an unquoted title is refused', '![a](b.png title)', null],
    ['plain text is refused', 'hello', null],
    ['a data URL is refused', '![a](data:image/png;base64,iVBORw0KGgo=)', null],
    ['a script source is refused', '![a](JavaScript:alert(1))', null],
    ['a file source is refused', '![a](file:///etc/passwd)', null],
    ['a script link is refused', '[![a](b.png)](javascript:alert(1))', null],
  ])('%s', (_, draft, expected) => {
    expect(parseImageDraft(draft)).toEqual(expected);
  });

  it('builds the draft from the attributes and reads it back', () => {
    const attrs = image('A [b', 'vantrel-local-image://x', 'T');
    expect(imageDraftFrom(attrs)).toBe('![A [b](vantrel-local-image://x "T")');
    expect(parseImageDraft(imageDraftFrom(attrs))).toEqual(attrs);
    const linked = image('b', 's.svg', null, 'https://ci.test', 'go');
    expect(imageDraftFrom(linked)).toBe('[![b](s.svg)](https://ci.test "go")');
    expect(parseImageDraft(imageDraftFrom(linked))).toEqual(linked);
    expect(imageDraftFrom({ alt: null, src: null, title: null })).toBe('![]()');
  });
});
