const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

export type MessageValues = Record<string, string | number | boolean | null | undefined>;

/**
 * Fills `{name}` markers from values. The result is plain text: render it as a
 * text node, never as HTML, since values carry user titles.
 */
export function formatMessage(text: string, values: MessageValues = {}): string {
  return text.replace(PLACEHOLDER, (marker, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : marker,
  );
}
