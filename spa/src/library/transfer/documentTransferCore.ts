// Rules shared by the ways documents and their images move in and out of the
// library.

const MARKDOWN_IMAGE = /!\[[^\]]*\]\(\s*(<[^>]*>|[^\s)]+)/g;
const HTML_IMAGE_SOURCE = /<img\b[^>]*?\ssrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))/gi;

function stripAngleBrackets(target: string): string {
  return target.startsWith('<') && target.endsWith('>') ? target.slice(1, -1).trim() : target;
}

/**
 * The targets of the Markdown images and HTML img tags of a text: trimmed,
 * without angle brackets, each once, in order of first appearance.
 */
export function extractImageReferences(markdown: string): string[] {
  const found: Array<{ at: number; target: string }> = [];
  for (const match of markdown.matchAll(MARKDOWN_IMAGE)) {
    found.push({ at: match.index, target: stripAngleBrackets(match[1].trim()) });
  }
  for (const match of markdown.matchAll(HTML_IMAGE_SOURCE)) {
    found.push({ at: match.index, target: (match[1] ?? match[2] ?? match[3]).trim() });
  }
  found.sort((a, b) => a.at - b.at);
  const unique = new Set<string>();
  for (const { target } of found) if (target !== '') unique.add(target);
  return [...unique];
}

/**
 * Runs the worker over the items, at most `limit` at a time, taking items in
 * order. After the first failure no new item starts; the running ones finish
 * and that first failure is raised.
 */
export async function runWithConcurrency<T, R>(
  items: readonly T[],
  limit: number,
  worker: (item: T, index: number) => Promise<R>,
): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  let failed = false;
  let firstFailure: unknown;
  const lane = async () => {
    while (!failed && next < items.length) {
      const index = next++;
      try {
        results[index] = await worker(items[index], index);
      } catch (failure) {
        if (!failed) {
          failed = true;
          firstFailure = failure;
        }
      }
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, Math.min(limit, items.length)) }, lane));
  if (failed) throw firstFailure;
  return results;
}

/**
 * Points the Markdown images and HTML img tags whose trimmed target is a key
 * of `urls` at its value. A Markdown target in angle brackets keeps them; an
 * img src is written in double quotes.
 */
export function rewriteImageReferences(markdown: string, urls: ReadonlyMap<string, string>): string {
  if (urls.size === 0) return markdown;
  const rewritten = markdown.replace(MARKDOWN_IMAGE, (match: string, target: string) => {
    const url = urls.get(stripAngleBrackets(target.trim()));
    if (url === undefined) return match;
    const head = match.slice(0, match.length - target.length);
    return head + (target.startsWith('<') ? `<${url}>` : url);
  });
  return rewritten.replace(HTML_IMAGE_SOURCE, (match: string, double?: string, single?: string, bare?: string) => {
    const raw = double ?? single ?? bare ?? '';
    const url = urls.get(raw.trim());
    if (url === undefined) return match;
    const written = double !== undefined ? `"${double}"` : single !== undefined ? `'${single}'` : raw;
    return `${match.slice(0, match.length - written.length)}"${url.replace(/"/g, '&quot;')}"`;
  });
}
