import { deflateSync } from 'node:zlib';

// Stand-in for the service's cover generation: a small plain PNG of the asked ratio.

/** "W:H" with two positive numbers, as [w, h]; null otherwise. */
export function parseRatio(text: string): [number, number] | null {
  const match = /^\s*(\d+(?:\.\d{1,2})?)\s*:\s*(\d+(?:\.\d{1,2})?)\s*$/.exec(text);
  if (!match) return null;
  const ratio: [number, number] = [Number(match[1]), Number(match[2])];
  return ratio[0] > 0 && ratio[1] > 0 ? ratio : null;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Buffer): number {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Buffer): Buffer {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** A solid-colour PNG whose longer side is 200 pixels, at the ratio given. */
export function coverPng([w, h]: [number, number]): Buffer {
  const width = Math.max(1, Math.round(w >= h ? 200 : (200 * w) / h));
  const height = Math.max(1, Math.round(w >= h ? (200 * h) / w : 200));
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x += 1) row.set([0x16, 0x65, 0x4f], 1 + x * 3);
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(pixels)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
