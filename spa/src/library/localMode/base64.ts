// Large images and documents pass through here. Engines with the built-in
// base64 methods of typed arrays take them (a sealed 1 MB body converts in
// about a millisecond instead of tens); elsewhere bytes are converted in
// slices: one call with the whole array as an argument list would overflow
// the stack.
const SLICE_BYTES = 32768;

interface BuiltInBase64 {
  toBase64?: (this: Uint8Array) => string;
}
interface BuiltInBase64Constructor {
  fromBase64?: (text: string, options: { lastChunkHandling: 'loose' }) => Uint8Array<ArrayBuffer>;
}

const builtInToBase64 = (Uint8Array.prototype as BuiltInBase64).toBase64;
const builtInFromBase64 = (Uint8Array as BuiltInBase64Constructor).fromBase64;

export function bytesToBase64(bytes: Uint8Array): string {
  if (builtInToBase64) return builtInToBase64.call(bytes);
  let binary = '';
  for (let start = 0; start < bytes.length; start += SLICE_BYTES) {
    binary += String.fromCharCode(...bytes.subarray(start, start + SLICE_BYTES));
  }
  return btoa(binary);
}

/** Strict standard base64 with padding; anything else throws. */
export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  if (text.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(text)) throw new Error('invalid base64');
  if (builtInFromBase64) return builtInFromBase64(text, { lastChunkHandling: 'loose' });
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
