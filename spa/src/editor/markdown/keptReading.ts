import type { MarkdownCodec } from './codec';
import { joinImageBeforeHeading } from './joinImageBeforeHeading';
import { encodeParsedBody } from './parsedBody';

/** A stored body's reading as it is kept, with the digest of the exact body it was read from. */
export interface KeptReading {
  digest: string;
  body: string;
}

function hex(bytes: ArrayBuffer): string {
  return Array.from(new Uint8Array(bytes), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** SHA-256 of the body's UTF-8 text, in hex. */
export async function markdownDigest(markdown: string): Promise<string> {
  return hex(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(markdown)));
}

/** Reads a stored body as the editor's load does (normalised, then read) and writes the result out for keeping. */
export async function readForKeeping(codec: MarkdownCodec, markdown: string): Promise<KeptReading> {
  const body = encodeParsedBody(codec.parse(joinImageBeforeHeading(markdown)));
  return { digest: await markdownDigest(markdown), body };
}
