import { describe, expect, it } from 'vitest';
import {
  imageDisplaySource,
  imageProxyUrl,
  isExternalUrl,
  localImageSource,
  parseHostedImagePath,
  parseLocalImageSource,
  replaceLocalImageSources,
  withImageRetry,
} from '../../../src/library/images/imageReference';

const HOST = 'https://img.example.test';
const KEY = 'u/user_1-a/0123abcd.png';
const ID = '3f2b8c1e-9d4a-4b6f-8e2d-1a2b3c4d5e6f';

describe('parseLocalImageSource', () => {
  it.each([
    [`vantrel-local-image://${ID}`, ID],
    [`  vantrel-local-image://${ID.toUpperCase()} `, ID],
    [`vantrel-local-image://${ID.replace('-4b6f-', '-0b6f-')}`, null],
    [`vantrel-local-image://${ID.replace('-4b6f-', '-9b6f-')}`, null],
    [`vantrel-local-image://${ID.replace('-8e2d-', '-ce2d-')}`, null],
    [`vantrel-local-image://${ID}x`, null],
    [ID, null],
    ['', null],
  ])('%j → %j', (source, expected) => {
    expect(parseLocalImageSource(source)).toBe(expected);
  });

  it('builds lower-case sources and refuses bad ids', () => {
    expect(localImageSource(ID.toUpperCase())).toBe(`vantrel-local-image://${ID}`);
    expect(() => localImageSource('not-a-uuid')).toThrow('invalid_local_image_id');
  });
});

describe('parseHostedImagePath', () => {
  it.each([
    [`/images/${KEY}?__vantrel_retry=2#frag`, KEY],
    [`/images/${KEY}`, KEY],
    [`${HOST}/${KEY}`, KEY],
    [`${HOST}/${KEY.replace('.png', '.jpeg')}`, null],
    [`https://elsewhere.test/${KEY}`, null],
    [`${HOST}/u/user/0123ABCD.png`, null],
    [`${HOST}/u/user/0123abc.png`, null],
    [`/images/${KEY}/extra`, null],
    ['   ', null],
  ])('%j → %j', (source, expected) => {
    expect(parseHostedImagePath(source, HOST)).toBe(expected);
  });
});

describe('display URLs', () => {
  it.each([
    ['https://x.test/a.png#top', 1, 'https://x.test/a.png?__vantrel_retry=1#top'],
    ['https://x.test/a.png?w=2#top', 3, 'https://x.test/a.png?w=2&__vantrel_retry=3#top'],
    ['/images/u/a/0123abcd.gif', 2, '/images/u/a/0123abcd.gif?__vantrel_retry=2'],
  ])('withImageRetry(%j, %d)', (url, count, expected) => {
    expect(withImageRetry(url, count)).toBe(expected);
  });

  it.each([
    [`${HOST}/${KEY}?v=1`, 0, 'https://api.test/', `https://api.test/images/${KEY}?v=1`],
    [`/images/${KEY}`, 1, 'https://api.test', `https://api.test/images/${KEY}?__vantrel_retry=1`],
    [`${HOST}/${KEY}`, 0, null, `/images/${KEY}`],
    ['data:image/png;base64,AAAA', 2, 'https://api.test', 'data:image/png;base64,AAAA'],
    ['blob:https://app/123', 1, null, 'blob:https://app/123'],
    ['https://other.test/a.png', 1, 'https://api.test', 'https://other.test/a.png?__vantrel_retry=1'],
  ])('imageDisplaySource(%j, %d, %j)', (source, count, base, expected) => {
    expect(imageDisplaySource(source, count, base, HOST)).toBe(expected);
  });

  it('proxies only image-host URLs with a key path', () => {
    expect(imageProxyUrl(`${HOST}/other/path.png`, null, HOST)).toBeNull();
    expect(imageProxyUrl(`${HOST}/${KEY}`, null, null)).toBeNull();
  });

  it.each([
    ['http://a', true],
    ['HTTPS://a', true],
    ['//cdn/a.png', true],
    ['\\\\server\\a.png', true],
    ['/images/x', false],
    ['data:image/png;base64,', false],
  ])('isExternalUrl(%j) is %s', (source, expected) => {
    expect(isExternalUrl(source)).toBe(expected);
  });
});

describe('replaceLocalImageSources', () => {
  it('replaces every occurrence and skips non-local or empty mappings', () => {
    const local = `vantrel-local-image://${ID}`;
    const text = `![a](${local}) and ![b](${local}) ![c](https://x.test/c.png)`;
    const result = replaceLocalImageSources(text, [
      [local, `${HOST}/${KEY}`],
      ['https://x.test/c.png', 'https://evil.test/c.png'],
      [`vantrel-local-image://${ID.replace('3f', '4f')}`, ''],
    ]);
    expect(result).toBe(`![a](${HOST}/${KEY}) and ![b](${HOST}/${KEY}) ![c](https://x.test/c.png)`);
  });
});
