// The file-name cleaner shared by every export: the title as a name that
// every desktop system accepts.

const MAX_NAME_UNITS = 80;
const FORBIDDEN = /[\\/:*?"<>|]/g;
const CONTROLS = /[\u0000-\u001f\u007f]/g;

/** Cuts at most `limit` UTF-16 code units without splitting a surrogate pair. */
function cutAtCodePoint(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const last = text.charCodeAt(limit - 1);
  const splitsPair = last >= 0xd800 && last <= 0xdbff;
  return text.slice(0, splitsPair ? limit - 1 : limit);
}

export function safeFilename(title: string, fallback: string): string {
  const cleaned = title
    .replace(/\s+/g, ' ')
    .replace(FORBIDDEN, '')
    .replace(CONTROLS, '')
    .replace(/^\.+/, '')
    .trim();
  const name = cutAtCodePoint(cleaned, MAX_NAME_UNITS);
  return name || fallback;
}
