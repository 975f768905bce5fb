import { afterEach, describe, expect, it } from 'vitest';
import type { DecodedImage, ImageCanvas } from '../../../src/library/images/compression/encodeImportedImage';
import { readImageDimensions } from '../../../src/library/images/compression/imageDimensions';
import { prepareImportedImage, setImageCompressionPlatform } from '../../../src/library/images/compression/prepareImportedImage';

const KB = 1000;
const MB = 1000 * 1000;

interface Encoding {
  width: number;
  height: number;
  type: string;
  quality: number | undefined;
}

/** A canvas that decodes to the given size and encodes to the sizes the test names, per step. */
function fakeCanvas(size: { width: number; height: number }, encodedBytes: (call: Encoding, index: number) => number, answerType = (type: string) => type) {
  const calls: Encoding[] = [];
  let decoded = 0;
  const canvas: ImageCanvas = {
    decode: async () => {
      decoded += 1;
      const image: DecodedImage = {
        ...size,
        encode: async (width, height, type, quality) => {
          const call = { width, height, type, quality };
          calls.push(call);
          return new Blob([new Uint8Array(encodedBytes(call, calls.length - 1))], { type: answerType(type) });
        },
        close: () => undefined,
      };
      return image;
    },
  };
  return { canvas, calls, decodedCount: () => decoded };
}

/** A file of the size without a readable header: only the decoder knows its dimensions. */
const opaqueFile = (name: string, bytes: number, type: string) => new File([new Uint8Array(bytes)], name, { type, lastModified: 1234 });

function pngHeader(width: number, height: number, total = 200): Uint8Array {
  const bytes = new Uint8Array(total);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  const view = new DataView(bytes.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  return bytes;
}

afterEach(() => setImageCompressionPlatform({ worker: null }));

function usePageCanvas(fake: { canvas: ImageCanvas }) {
  setImageCompressionPlatform({ worker: null, canvas: () => fake.canvas });
}

describe('prepareImportedImage', () => {
  it('returns a 900 KB image of 4000 x 3000 unchanged without decoding it', async () => {
    const fake = fakeCanvas({ width: 4000, height: 3000 }, () => 1);
    usePageCanvas(fake);
    const file = opaqueFile('small.png', 900 * KB, 'image/png');
    expect(await prepareImportedImage(file)).toEqual({ file, flattenedAnimation: false });
    expect(fake.decodedCount()).toBe(0);
  });

  it.each([
    [2.8 * MB, false],
    [2.5 * MB, true],
  ])('re-encodes a 3 MB JPEG of 2000 x 1500 once at 0.85; a %d-byte result is kept: %s', async (resultBytes, kept) => {
    const fake = fakeCanvas({ width: 2000, height: 1500 }, () => resultBytes);
    usePageCanvas(fake);
    const file = opaqueFile('photo.jpg', 3 * MB, 'image/jpeg');
    const prepared = await prepareImportedImage(file);
    expect(fake.calls).toEqual([{ width: 2000, height: 1500, type: 'image/jpeg', quality: 0.85 }]);
    expect(prepared.file === file).toBe(!kept);
    if (kept) expect(prepared.file).toMatchObject({ name: 'photo.jpg', type: 'image/jpeg', size: resultBytes, lastModified: 1234 });
  });

  it('steps a 12 MB PNG down the ladder to the first WebP within the limit', async () => {
    const fake = fakeCanvas({ width: 4000, height: 3000 }, (_, index) => [11 * MB, 6 * MB][index]);
    usePageCanvas(fake);
    const prepared = await prepareImportedImage(opaqueFile('scan.png', 12 * MB, 'image/png'));
    expect(fake.calls).toEqual([
      { width: 2560, height: 1920, type: 'image/webp', quality: 0.85 },
      { width: 1920, height: 1440, type: 'image/webp', quality: 0.78 },
    ]);
    expect(prepared.file).toMatchObject({ name: 'scan.webp', type: 'image/webp', size: 6 * MB });
  });

  it('names and types the result after what the encoder produced when it cannot write WebP', async () => {
    const fake = fakeCanvas({ width: 4000, height: 3000 }, () => 6 * MB, () => 'image/png');
    usePageCanvas(fake);
    const prepared = await prepareImportedImage(opaqueFile('scan.final.gif', 12 * MB, 'image/gif'));
    expect(prepared.file).toMatchObject({ name: 'scan.final.png', type: 'image/png' });
  });

  it('flattens a 20 MB animated GIF to a still WebP and leaves a 9 MB GIF alone', async () => {
    const fake = fakeCanvas({ width: 800, height: 600 }, () => 2 * MB);
    usePageCanvas(fake);
    const prepared = await prepareImportedImage(opaqueFile('.gif', 20 * MB, 'image/gif'));
    expect(prepared).toMatchObject({ flattenedAnimation: true, file: { name: 'image.webp', type: 'image/webp' } });
    const small = opaqueFile('loop.gif', 9 * MB, 'image/gif');
    expect(await prepareImportedImage(small)).toEqual({ file: small, flattenedAnimation: false });
    expect(fake.calls).toHaveLength(1);
  });

  it('tries the sizes that differ once: a 1000 x 1000 image above 10 MiB', async () => {
    const fake = fakeCanvas({ width: 1000, height: 1000 }, (call) => (call.width === 1000 ? 11 * MB : 4 * MB));
    usePageCanvas(fake);
    await prepareImportedImage(opaqueFile('square.png', 11 * MB, 'image/png'));
    expect(fake.calls.map((call) => [call.width, call.quality])).toEqual([
      [1000, 0.85],
      [960, 0.58],
    ]);
  });

  it.each([
    ['every step over the limit', { width: 4000, height: 3000 }, () => 11 * MB, 5],
    ['8000 x 7000 pixels known only by decoding', { width: 8000, height: 7000 }, () => 1, 0],
  ])('fails image_too_large: %s', async (_, size, encoded, encodings) => {
    const fake = fakeCanvas(size, encoded);
    usePageCanvas(fake);
    await expect(prepareImportedImage(opaqueFile('huge.png', 12 * MB, 'image/png'))).rejects.toMatchObject({ reason: 'image_too_large', filename: 'huge.png' });
    expect(fake.calls).toHaveLength(encodings);
  });

  it.each([
    ['the file', false],
    ['the bytes the caller holds', true],
  ])('refuses a 200-byte PNG declaring 60,000 x 60,000 without decoding it, reading %s', async (_, withBytes) => {
    const fake = fakeCanvas({ width: 1, height: 1 }, () => 1);
    usePageCanvas(fake);
    const header = pngHeader(60_000, 60_000);
    const bomb = new File([header as BlobPart], 'bomb.png', { type: 'image/png' });
    await expect(prepareImportedImage(bomb, withBytes ? header : undefined)).rejects.toMatchObject({ reason: 'image_too_large', filename: 'bomb.png' });
    expect(fake.decodedCount()).toBe(0);
  });

  it('reports compression_failed when the platform cannot encode', async () => {
    usePageCanvas({
      canvas: { decode: async () => ({ width: 3000, height: 2000, encode: () => Promise.reject(new Error('no encoder')), close: () => undefined }) },
    });
    await expect(prepareImportedImage(opaqueFile('x.jpg', 3 * MB, 'image/jpeg'))).rejects.toMatchObject({ reason: 'compression_failed' });
  });

  it('falls back to the page thread when the worker reports an error', async () => {
    const fake = fakeCanvas({ width: 2000, height: 1500 }, () => 1 * MB);
    const workers: Array<{ terminated: boolean }> = [];
    setImageCompressionPlatform({
      worker: () => {
        const worker = {
          terminated: false,
          onmessage: null as ((event: MessageEvent) => void) | null,
          onerror: null as ((event: ErrorEvent) => void) | null,
          postMessage() {
            setTimeout(() => worker.onerror?.(new ErrorEvent('error', { cancelable: true })));
          },
          terminate() {
            worker.terminated = true;
          },
        };
        workers.push(worker);
        return worker as unknown as Worker;
      },
      canvas: () => fake.canvas,
    });
    const prepared = await prepareImportedImage(opaqueFile('photo.jpg', 3 * MB, 'image/jpeg'));
    expect(prepared.file.size).toBe(1 * MB);
    expect(fake.calls).toHaveLength(1);
    expect(workers.map((worker) => worker.terminated)).toEqual([true]);
  });
});

describe('image header dimensions', () => {
  it.each([
    ['PNG', pngHeader(640, 480), { width: 640, height: 480 }],
    ['GIF', Uint8Array.from([...'GIF89a'].map((c) => c.charCodeAt(0)).concat([0x80, 0x02, 0xe0, 0x01])), { width: 640, height: 480 }],
    [
      'JPEG after an APP1 segment',
      Uint8Array.from([0xff, 0xd8, 0xff, 0xe1, 0x00, 0x04, 0x00, 0x00, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x01, 0xe0, 0x02, 0x80, 0x03]),
      { width: 640, height: 480 },
    ],
    [
      'WebP (VP8X)',
      Uint8Array.from([...'RIFF'].map((c) => c.charCodeAt(0)).concat([0, 0, 0, 0], [...'WEBPVP8X'].map((c) => c.charCodeAt(0)), [10, 0, 0, 0, 0, 0, 0, 0, 0x7f, 0x02, 0x00, 0xdf, 0x01, 0x00])),
      { width: 640, height: 480 },
    ],
    ['text', new TextEncoder().encode('not an image at all, thirty bytes'), null],
  ])('%s', (_, bytes, expected) => {
    expect(readImageDimensions(bytes)).toEqual(expected);
  });
});
