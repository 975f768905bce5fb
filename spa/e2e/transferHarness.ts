// A page with the import's archive reader and image preparation, their real
// module workers, and counters of what the platform was asked to do, for
// browser tests and benchmarks.
import { zipSync, type Zippable } from 'fflate';
import { prepareImportedImage, setImageCompressionPlatform } from '../src/library/images/compression/prepareImportedImage';
import { readImportArchive } from '../src/library/transfer/readImportArchive';

const counts = { workers: [] as string[], bitmaps: 0 };
const NativeWorker = window.Worker;
window.Worker = class extends NativeWorker {
  constructor(url: string | URL, options?: WorkerOptions) {
    super(url, options);
    counts.workers.push(options?.name ?? 'worker');
  }
};
const nativeBitmap = window.createImageBitmap.bind(window);
window.createImageBitmap = ((...args: Parameters<typeof createImageBitmap>) => {
  counts.bitmaps += 1;
  return nativeBitmap(...args);
}) as typeof createImageBitmap;

let image: File | null = null;
let archive: File | null = null;

function noise(bytes: number): Uint8Array {
  const out = new Uint8Array(bytes);
  for (let at = 0; at < bytes; at += 65536) crypto.getRandomValues(out.subarray(at, Math.min(bytes, at + 65536)));
  return out;
}

/** A photo-like picture: smooth colour fields with grain, so encoders work as they do on photos. */
function paint(width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  const pixels = context.createImageData(width, height);
  const grain = noise(width * height);
  for (let y = 0, i = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1, i += 1) {
      const g = grain[i] & 0x3f;
      pixels.data[i * 4] = ((x * 255) / width + g) & 0xff;
      pixels.data[i * 4 + 1] = ((y * 255) / height + g) & 0xff;
      pixels.data[i * 4 + 2] = (((x + y) * 128) / (width + height) + g) & 0xff;
      pixels.data[i * 4 + 3] = 255;
    }
  }
  context.putImageData(pixels, 0, 0);
  return canvas;
}

declare global {
  interface Window {
    transferHarness: typeof harness;
  }
}

const harness = {
  counts,
  /** Paints a picture of the size and keeps it as the image to prepare; answers its byte size. */
  async makeImage(width: number, height: number, type: string, quality?: number): Promise<number> {
    const blob = await new Promise<Blob>((resolve) => paint(width, height).toBlob((b) => resolve(b!), type, quality));
    image = new File([blob], `photo.${type === 'image/png' ? 'png' : 'jpg'}`, { type });
    return image.size;
  },
  /** A PNG header declaring the size, padded to 200 bytes. */
  makeBomb(width: number, height: number): number {
    const bytes = new Uint8Array(200);
    bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
    new DataView(bytes.buffer).setUint32(16, width);
    new DataView(bytes.buffer).setUint32(20, height);
    image = new File([bytes], 'bomb.png', { type: 'image/png' });
    return image.size;
  },
  async prepare(): Promise<{ name: string; type: string; size: number; ms: number } | { error: string }> {
    const start = performance.now();
    try {
      const { file } = await prepareImportedImage(image!);
      return { name: file.name, type: file.type, size: file.size, ms: performance.now() - start };
    } catch (error) {
      return { error: error instanceof Error ? error.message : String(error) };
    }
  },
  /** From now on the image worker fails as it starts, with a real error event. */
  breakImageWorker(): void {
    const failing = URL.createObjectURL(new Blob(['self.onmessage = () => { throw new Error("worker broke"); };'], { type: 'text/javascript' }));
    setImageCompressionPlatform({ worker: () => new Worker(failing, { type: 'module', name: 'broken' }) });
  },
  /** An archive of Markdown files and incompressible images of about `megabytes` MB; answers its byte size. */
  makeArchive(megabytes: number): number {
    const files: Zippable = {};
    const text = 'Some **Markdown** text with a [link](https://example.com) and an image ![p](images/p0.png).\n'.repeat(500);
    for (let index = 0; index < 200; index += 1) files[`notes/section-${index % 8}/note-${index}.md`] = new TextEncoder().encode(text);
    const imageBytes = 1_200_000;
    const images = Math.ceil((megabytes * 1_000_000) / imageBytes);
    for (let index = 0; index < images; index += 1) files[`notes/images/p${index}.png`] = noise(imageBytes);
    const bytes = zipSync(files, { level: 6 });
    archive = new File([bytes], 'library.zip', { type: 'application/zip' });
    return archive.size;
  },
  async readArchive(): Promise<{ entries: number; bytes: number; ms: number }> {
    const start = performance.now();
    const entries = await readImportArchive(archive!, { remainingFiles: 1000, remainingBytes: 250 * 1024 * 1024 });
    const ms = performance.now() - start;
    return { entries: entries.length, bytes: entries.reduce((sum, [, data]) => sum + data.length, 0), ms };
  },
};

window.transferHarness = harness;
