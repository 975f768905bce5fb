import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer, request as forward, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const spaRoot = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const distRoot = join(spaRoot, 'dist');

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.woff2': 'font/woff2',
};

/** Builds the page once when no build is there (scripts/build.sh normally made it). */
export function ensureBuiltPage(): void {
  if (existsSync(join(distRoot, 'index.html'))) return;
  execFileSync('npx', ['vite', 'build', '--logLevel', 'warn'], { cwd: spaRoot, stdio: 'inherit' });
}

function staticFile(pathname: string): string | null {
  const candidate = normalize(join(distRoot, decodeURIComponent(pathname)));
  if (!candidate.startsWith(distRoot + sep)) return null;
  return existsSync(candidate) && statSync(candidate).isFile() ? candidate : null;
}

export interface PageServer {
  url: string;
  close(): Promise<void>;
}

/** Serves spa/dist like the service does: files, the page for every other path, /api/ proxied. */
export async function startPageServer(serviceUrl: string): Promise<PageServer> {
  const service = new URL(serviceUrl);
  const server: Server = createServer((request, response) => {
    const url = new URL(request.url ?? '/', 'http://localhost');
    if (url.pathname.startsWith('/api/')) {
      const proxied = forward(
        { hostname: service.hostname, port: service.port, path: request.url, method: request.method, headers: request.headers },
        (answer) => {
          response.writeHead(answer.statusCode ?? 502, answer.headers);
          answer.pipe(response);
        },
      );
      proxied.on('error', () => response.writeHead(502).end());
      request.pipe(proxied);
      return;
    }
    const file = staticFile(url.pathname) ?? join(distRoot, 'index.html');
    response.writeHead(200, { 'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise<void>((done) => {
        server.closeAllConnections();
        server.close(() => done());
      }),
  };
}
