import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { DesktopAuthority } from './desktopAuth.js';
import { HttpError, sendError } from './http.js';
import { matchRoute } from './routes.js';
import { openStore, type Store } from './store.js';

export interface DevService {
  url: string;
  store: Store;
  /** The desktop sign-in's codes and tokens, with the test controls. */
  desktop: DesktopAuthority;
  close(): Promise<void>;
}

export interface DevServiceOptions {
  port?: number;
  /** SQLite file; in memory when absent. */
  databasePath?: string;
}

/** Starts the stand-in service on a loopback port (0 picks a free one). */
export async function startDevService(options: DevServiceOptions = {}): Promise<DevService> {
  const store = openStore(options.databasePath);
  const desktop = new DesktopAuthority();
  const server: Server = createServer((request, response) => {
    const run = async () => {
      const url = new URL(request.url ?? '/', 'http://localhost');
      const route = matchRoute(request.method ?? 'GET', url.pathname);
      if (!route) throw new HttpError(404, 'not_found', 'Not found');
      await route.handler({ request, response, params: route.params, store, desktop, query: url.searchParams });
    };
    run().catch((failure: unknown) => {
      if (failure instanceof HttpError) return sendError(response, failure);
      console.error(failure);
      if (!response.headersSent) sendError(response, new HttpError(500, 'server_error', 'Internal error'));
      else response.end();
    });
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 0, '127.0.0.1', () => resolve());
  });
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    store,
    desktop,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => {
          store.close();
          resolve();
        });
      }),
  };
}
