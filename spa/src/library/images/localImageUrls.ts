// Which local image sources inside saved text already have a hosted copy.
import type { SqlDatabase } from '../offline/sql';
import { LOCAL_IMAGE_ID_PATTERN, LOCAL_IMAGE_PREFIX } from './imageReference';

export const DESKTOP_IMAGE_UPLOADED_EVENT = 'vantrel:desktop-image-uploaded';
const LOCAL_IMAGE_IN_TEXT = new RegExp(
  LOCAL_IMAGE_PREFIX.replace(/[/.]/g, '\\$&') + '(' + LOCAL_IMAGE_ID_PATTERN.source.replace(/^\^|\$$/g, '') + ')',
  'gi',
);
const LOOKUP_CHUNK = 400;

export type ImageUrlMapping = [localUrl: string, remoteUrl: string];

function referencedImageIds(texts: readonly string[]): string[] {
  const ids = new Set<string>();
  for (const text of texts) {
    for (const match of text.matchAll(LOCAL_IMAGE_IN_TEXT)) ids.add(match[1].toLowerCase());
  }
  return [...ids];
}

/** Pairs (local URL, hosted URL) for the referenced local images that already have a hosted copy. */
export async function collectImageUrlMappings(
  db: SqlDatabase,
  accountId: string,
  texts: readonly string[],
): Promise<ImageUrlMapping[]> {
  const ids = referencedImageIds(texts);
  const mappings: ImageUrlMapping[] = [];
  for (let start = 0; start < ids.length; start += LOOKUP_CHUNK) {
    const rows = await db.select<{ image_id: string; remote_url: string }>(
      `SELECT image_id, remote_url FROM offline_images
       WHERE account_id = $1 AND remote_url IS NOT NULL AND remote_url <> ''
         AND image_id IN (SELECT value FROM json_each($2))`,
      [accountId, JSON.stringify(ids.slice(start, start + LOOKUP_CHUNK))],
    );
    for (const row of rows) mappings.push([LOCAL_IMAGE_PREFIX + row.image_id, row.remote_url]);
  }
  return mappings;
}
