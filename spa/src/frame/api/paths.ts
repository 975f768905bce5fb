/** A path segment taken from data (an id, a token), encoded so it stays one segment. */
export function segment(value: string | number): string {
  return encodeURIComponent(String(value));
}

/** Appends the given query parameters, skipping absent ones. */
export function withQuery(path: string, params: Record<string, string | number | undefined | null>): string {
  const search = new URLSearchParams();
  for (const [name, value] of Object.entries(params)) {
    if (value !== undefined && value !== null) search.set(name, String(value));
  }
  const text = search.toString();
  return text ? `${path}?${text}` : path;
}
