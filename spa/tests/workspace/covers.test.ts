import { describe, expect, it } from 'vitest';
import { isValidCoverRatio, parseCoverRatio } from '../../src/editor/document/coverRatio';
import { defaultCoverSize, layoutDefaultCover, wrapTitle } from '../../src/workspace/covers/defaultCoverLayout';
import { drawDefaultCover, renderDefaultCover } from '../../src/workspace/covers/renderDefaultCover';

/** Every character is 10 px wide, "…" too. */
const measure = (text: string) => Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text)).length * 10;

describe('cover ratios', () => {
  it.each([
    ['2.35:1', [2.35, 1]],
    [' 16:9 ', [16, 9]],
    ['3:1', [3, 1]],
    ['0.5:1', [0.5, 1]],
    ['940:136', null],
    ['6.91:1', [6.91, 1]],
    ['0.35:1', [0.35, 1]],
    ['0.34:1', null],
    ['01:1', null],
    ['1.234:1', null],
    ['0:1', null],
    ['10:1', null],
    ['1:0', null],
    ['abc', null],
    ['101:100', null],
    ['16 : 9', null],
    ['', null],
  ])('%j reads as %j', (text, expected) => {
    expect(parseCoverRatio(text)).toEqual(expected);
    expect(isValidCoverRatio(text)).toBe(expected !== null);
  });
});

describe('default cover layout', () => {
  it.each([
    ['2.35:1', 940, 400],
    ['1:1', 560, 560],
    ['1:2', 470, 940],
    ['not a ratio', 940, 400],
  ])('draws %s at %ix%i', (ratio, width, height) => {
    expect(defaultCoverSize(ratio)).toEqual({ width, height });
  });

  it('writes "Vantrel" for an empty title and places a wide cover beside its logo', () => {
    const layout = layoutDefaultCover('   ', '2.35:1', measure);
    expect(layout.title.lines).toEqual(['Vantrel']);
    expect(layout.logo).toEqual({ left: 58, top: 148, size: 104 });
    expect(layout.title).toMatchObject({ x: 58 + 104 + 42, align: 'left', centerY: 200, font: expect.stringMatching(/^700 38px /) });
    expect(layout.brand).toMatchObject({ text: 'VANTREL', x: 204, y: 352 });
  });

  it('centres a square cover under its logo', () => {
    const layout = layoutDefaultCover('Title', '1:1', measure);
    expect(layout.logo).toEqual({ left: 216, top: 66, size: 128 });
    expect(layout.title).toMatchObject({ x: 280, align: 'center', centerY: 336, lineHeight: 34 * 1.28 });
    expect(layout.brand.y).toBe(403);
  });

  it('cuts a long title after three lines with "…" and never splits an emoji', () => {
    const lines = wrapTitle('ab👨‍👩‍👧cdefghijklmnop', 40, 'font', measure);
    expect(lines).toEqual(['ab👨‍👩‍👧c', 'defg', 'hij…']);
  });

  it('gives each line at least one character even when it is wider than the line', () => {
    expect(wrapTitle('abc', 5, 'font', measure)).toEqual(['a', 'b', 'c']);
  });
});

/** A 2D context that records the texts it is asked to fill. */
function recordingContext() {
  const texts: string[] = [];
  const context = new Proxy({} as Record<string, unknown>, {
    get(target, key) {
      if (key === 'fillText') return (text: string) => texts.push(text);
      if (key === 'measureText') return (text: string) => ({ width: measure(text) });
      if (key === 'createLinearGradient') return () => ({ addColorStop: () => undefined });
      if (key in target) return target[key as string];
      return () => undefined;
    },
    set(target, key, value) {
      target[key as string] = value;
      return true;
    },
  });
  return { context: context as unknown as CanvasRenderingContext2D, texts };
}

describe('renderDefaultCover', () => {
  it('draws the fallback mark, the title and the brand line and encodes JPEG at quality 0.9', async () => {
    const { context, texts } = recordingContext();
    const encodes: unknown[][] = [];
    const canvas = {
      width: 0,
      height: 0,
      getContext: () => context,
      toDataURL: (...args: unknown[]) => (encodes.push(args), 'data:image/jpeg;base64,AAAA'),
    };
    const create = document.createElement.bind(document);
    document.createElement = ((tag: string) => (tag === 'canvas' ? canvas : create(tag))) as typeof document.createElement;
    try {
      const cover = await renderDefaultCover('', '1:2', Promise.resolve(null));
      expect(cover).toEqual({ base64: 'AAAA', mimeType: 'image/jpeg', ratio: '1:2', width: 470, height: 940 });
      expect([canvas.width, canvas.height]).toEqual([470, 940]);
      expect(texts).toEqual(['V', 'Vantrel', 'VANTREL']);
      expect(encodes).toEqual([['image/jpeg', 0.9]]);
    } finally {
      document.createElement = create;
    }
  });

  it('answers null where the page cannot draw', async () => {
    // jsdom has no canvas drawing.
    expect(await renderDefaultCover('x', '1:1', Promise.resolve(null))).toBeNull();
  });

  it('draws the logo image when it loaded', () => {
    const { context, texts } = recordingContext();
    const drawn: unknown[][] = [];
    (context as unknown as { drawImage: unknown }).drawImage = (...args: unknown[]) => drawn.push(args);
    const logo = {} as HTMLImageElement;
    drawDefaultCover(context, layoutDefaultCover('T', '1:1', measure), logo);
    expect(drawn).toEqual([[logo, 216, 66, 128, 128]]);
    expect(texts).toEqual(['T', 'VANTREL']);
  });
});
