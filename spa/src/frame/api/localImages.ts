// Reading a locally held image in the shell without the network.

const LOCAL_IMAGE_URL = /^vantrel-local-image:\/\/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function isLocalImageUrl(path: string): boolean {
  return LOCAL_IMAGE_URL.test(path);
}

/**
 * Turns a data: URL into a response without fetching it: the page's content
 * security policy does not allow fetching data: URLs, and must not be widened
 * for this. Answers null for anything that is not a well-formed data: URL.
 */
export function responseFromDataUrl(source: string): Response | null {
  const match = /^data:([^,]*?)(;base64)?,(.*)$/is.exec(source);
  if (!match) return null;
  const type = match[1] || 'text/plain;charset=US-ASCII';
  const payload = match[3];
  let bytes: Uint8Array<ArrayBuffer>;
  try {
    if (match[2]) {
      const binary = atob(payload.replace(/\s+/g, ''));
      // A plain loop: mapping each character through a callback costs several
      // times more on an image of a few megabytes.
      bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    } else {
      bytes = new TextEncoder().encode(decodeURIComponent(payload)) as Uint8Array<ArrayBuffer>;
    }
  } catch {
    return null;
  }
  return new Response(bytes, { status: 200, headers: { 'Content-Type': type } });
}
