import { createServer, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { DesktopAuthority } from './desktopAuth.js';
import { HttpError, sendError, sendJson } from './http.js';
import { matchRoute } from './routes.js';
import { openStore, type Store } from './store.js';

export interface DevService {
  url: string;
  store: Store;
  /** The desktop sign-in's codes and tokens, with the test controls. */
  desktop: DesktopAuthority;
  /** Every request received, in order (method and path, without the query). */
  requests: LoggedRequest[];
  /** Answers a test wants instead of the real ones; each is used `times` times (default: until removed). */
  faults: Fault[];
  /** Called with each request as it arrives, before it is answered (tests act "meanwhile" here). */
  onRequest?: (request: LoggedRequest) => void;
  /** GET paths answered with image bytes that never end and no Content-Length, until the client goes away. */
  endlessPaths: Set<string>;
  /** A real outage: stops listening and drops every connection, keeping its data. */
  pause(): Promise<void>;
  /** Listens again on the same address after `pause`. */
  resume(): Promise<void>;
  close(): Promise<void>;
}

export interface LoggedRequest {
  method: string;
  path: string;
}

export interface Fault {
  method: string;
  /** The exact path, or a pattern it must match. */
  path: string | RegExp;
  status: number;
  code: string;
  /** Seconds, sent as Retry-After. */
  retryAfter?: number;
  times?: number;
}

function takeFault(faults: Fault[], method: string, path: string): Fault | undefined {
  const index = faults.findIndex((fault) => fault.method === method && (typeof fault.path === 'string' ? fault.path === path : fault.path.test(path)));
  if (index === -1) return undefined;
  const fault = faults[index];
  if (fault.times !== undefined && --fault.times <= 0) faults.splice(index, 1);
  return fault;
}

function sendEndless(response: ServerResponse): void {
  response.writeHead(200, { 'Content-Type': 'image/png' });
  const chunk = Buffer.alloc(64 * 1024, 1);
  const write = () => {
    while (!response.destroyed && response.write(chunk));
    if (!response.destroyed) response.once('drain', write);
  };
  response.on('close', () => response.removeAllListeners('drain'));
  write();
}

export interface DevServiceOptions {
  port?: number;
  /** SQLite file; in memory when absent. */
  databasePath?: string;
  /** Origin of hosted image addresses; the service's own by default. */
  imageHostOrigin?: string;
}

/** Starts the stand-in service on a loopback port (0 picks a free one). */
export async function startDevService(options: DevServiceOptions = {}): Promise<DevService> {
  const store = openStore(options.databasePath);
  const desktop = new DesktopAuthority();
  const requests: LoggedRequest[] = [];
  const faults: Fault[] = [];
  let imageHostOrigin = options.imageHostOrigin ?? '';
  const server: Server = createServer((request, response) => {
    const run = async () => {
      const url = new URL(request.url ?? '/', 'http://localhost');
      const method = request.method ?? 'GET';
      requests.push({ method, path: url.pathname });
      service.onRequest?.({ method, path: url.pathname });
      const fault = takeFault(faults, method, url.pathname);
      if (fault) {
        request.resume();
        return sendJson(response, fault.status, { error: fault.code, code: fault.code }, fault.retryAfter === undefined ? {} : { 'Retry-After': String(fault.retryAfter) });
      }
      if (method === 'GET' && service.endlessPaths.has(url.pathname)) return sendEndless(response);
      const route = matchRoute(method, url.pathname);
      if (!route) throw new HttpError(404, 'not_found', 'Not found');
      await route.handler({ request, response, params: route.params, store, desktop, query: url.searchParams, imageHostOrigin });
    };
    run().catch((failure: unknown) => {
      if (failure instanceof HttpError) return sendError(response, failure);
      console.error(failure);
      if (!response.headersSent) sendError(response, new HttpError(500, 'server_error', 'Internal error'));
      else response.end();
    });
  });
  const listen = (port: number) =>
    new Promise<void>((resolve, reject) => {
      server.once('error', reject);
      server.listen(port, '127.0.0.1', () => {
        server.off('error', reject);
        resolve();
      });
    });
  const stopListening = () =>
    new Promise<void>((resolve) => {
      if (!server.listening) return resolve();
      server.closeAllConnections();
      server.close(() => resolve());
    });
  await listen(options.port ?? 0);
  const { port } = server.address() as AddressInfo;
  const serviceUrl = `http://127.0.0.1:${port}`;
  imageHostOrigin ||= serviceUrl;
  const service: DevService = {
    url: serviceUrl,
    store,
    desktop,
    requests,
    faults,
    endlessPaths: new Set(),
    pause: stopListening,
    resume: () => (server.listening ? Promise.resolve() : listen(port)),
    close: async () => {
      await stopListening();
      store.close();
    },
  };
  return service;
}
