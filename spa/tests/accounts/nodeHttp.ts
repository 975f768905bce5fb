// The shell's HTTP client stands outside the web view: no same-origin rules
// apply to it. The test page's own fetch enforces them, so the stand-in goes
// through node:http.
import { request as httpRequest } from 'node:http';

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
  const answer = await new Promise<{ status: number; headers: Headers; text: string }>((resolve, reject) => {
    const outgoing = httpRequest(url, { method: init.method ?? 'GET', headers }, (incoming) => {
      const chunks: Buffer[] = [];
      incoming.on('data', (chunk: Buffer) => chunks.push(chunk));
      incoming.on('end', () => {
        const responseHeaders = new Headers();
        for (const [name, value] of Object.entries(incoming.headers)) if (typeof value === 'string') responseHeaders.set(name, value);
        resolve({ status: incoming.statusCode ?? 0, headers: responseHeaders, text: Buffer.concat(chunks).toString('utf8') });
      });
    });
    outgoing.on('error', (error) => reject(new TypeError(`Failed to fetch: ${error.message}`)));
    outgoing.end(body);
  });
  const location = answer.headers.get('location');
  if (followRedirects && answer.status >= 300 && answer.status < 400 && location) {
    return nodeHttpFetch(new URL(location, url).toString(), { headers: init.headers }, true);
  }
  const nullBody = [204, 205, 304].includes(answer.status);
  return new Response(nullBody ? null : answer.text, { status: answer.status, headers: answer.headers });
}
