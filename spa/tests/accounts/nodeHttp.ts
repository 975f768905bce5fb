// The shell's HTTP client stands outside the web view: no same-origin rules
// apply to it. The test page's own fetch enforces them, so the stand-in goes
// through node:http.
import { request as httpRequest, type IncomingMessage } from 'node:http';
import { Readable } from 'node:stream';

async function requestBody(body: RequestInit['body']): Promise<Buffer | undefined> {
  if (body === undefined || body === null) return undefined;
  if (typeof body === 'string') return Buffer.from(body);
  if (body instanceof ArrayBuffer) return Buffer.from(body);
  if (ArrayBuffer.isView(body)) return Buffer.from(body.buffer, body.byteOffset, body.byteLength);
  if (body instanceof Blob) return Buffer.from(await body.arrayBuffer());
  throw new Error('unsupported request body');
}

export async function nodeHttpFetch(url: string, init: RequestInit = {}, followRedirects = true): Promise<Response> {
  const headers: Record<string, string> = {};
  new Headers(init.headers).forEach((value, name) => (headers[name] = value));
  const body = await requestBody(init.body);
  if (body !== undefined) headers['content-length'] = String(body.length);
  if (init.signal?.aborted) throw init.signal.reason;
  const incoming = await new Promise<IncomingMessage>((resolve, reject) => {
    // A fresh connection for each request: a kept-alive one can be closed by the server's idle timer just as a
    // slow (loaded) test reuses it, which fails the request with a reset that no real client would see.
    const outgoing = httpRequest(url, { method: init.method ?? 'GET', headers, agent: false }, resolve);
    outgoing.on('error', (error) => reject(new TypeError(`Failed to fetch: ${error.message}`)));
    outgoing.end(body);
  });
  const responseHeaders = new Headers();
  for (const [name, value] of Object.entries(incoming.headers)) if (typeof value === 'string') responseHeaders.set(name, value);
  const status = incoming.statusCode ?? 0;
  const location = responseHeaders.get('location');
  if (followRedirects && status >= 300 && status < 400 && location) {
    incoming.destroy();
    return nodeHttpFetch(new URL(location, url).toString(), { headers: init.headers }, true);
  }
  if ([204, 205, 304].includes(status)) {
    incoming.resume();
    return new Response(null, { status, headers: responseHeaders });
  }
  // The body streams as it arrives, so a reader can stop early (and an answer without end is not held whole).
  return new Response(Readable.toWeb(incoming) as ReadableStream<Uint8Array>, { status, headers: responseHeaders });
}
