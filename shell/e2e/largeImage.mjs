// A page script shared by the shell test and benchmark of imported image
// compression.

/** Paints a photo-like picture in the page, encodes it (PNG, or JPEG at a quality) and prepares it; answers the input size, the result and the workers started. */
export const PREPARE_LARGE_IMAGE = `
  const [width, height, type, quality, done] = arguments;
  (async () => {
    // Workers started by this page so far; the image worker is started once and then reused.
    if (!window.__startedWorkers) {
      const workers = (window.__startedWorkers = []);
      const NativeWorker = window.Worker;
      window.Worker = class extends NativeWorker {
        constructor(url, options) {
          super(url, options);
          workers.push(options?.name ?? 'worker');
        }
      };
    }
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    const pixels = context.createImageData(width, height);
    const grain = new Uint8Array(width * height);
    for (let at = 0; at < grain.length; at += 65536) crypto.getRandomValues(grain.subarray(at, Math.min(grain.length, at + 65536)));
    for (let i = 0; i < grain.length; i += 1) {
      const x = i % width, y = (i / width) | 0, g = grain[i] & 0x3f;
      pixels.data[i * 4] = ((x * 255) / width + g) & 0xff;
      pixels.data[i * 4 + 1] = ((y * 255) / height + g) & 0xff;
      pixels.data[i * 4 + 2] = (((x + y) * 128) / (width + height) + g) & 0xff;
      pixels.data[i * 4 + 3] = 255;
    }
    context.putImageData(pixels, 0, 0);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, type, quality ?? undefined));
    const input = new File([blob], type === 'image/png' ? 'photo.png' : 'photo.jpg', { type });
    const start = performance.now();
    const { file } = await window.__VANTREL_TEST_PAGE__.prepareImportedImage(input);
    return { inputBytes: input.size, name: file.name, type: file.type, size: file.size, ms: performance.now() - start, workers: [...window.__startedWorkers] };
  })().then(done, (error) => done({ error: String(error) }));`;
