// The stand-in service for import tests in a browser: the page's relative
// requests go to it over node:http with the current account's session
// cookie; a test may answer a request itself first (rate limits and the like).
import { afterAll, afterEach, beforeAll, beforeEach, vi } from 'vitest';
import { startDevService, type DevService } from '../../../../devservice/src/server';
import { nodeHttpFetch } from '../../accounts/nodeHttp';

export interface ServiceRequest {
  method: string;
  path: string;
  headers: Headers;
}

export interface ImportService {
  service: DevService;
  /** Account ids by user name. */
  accounts: Record<'ada' | 'bob', string>;
  /** Whose session the page's requests carry. */
  signIn(user: 'ada' | 'bob'): void;
  /** Answers a request instead of the service when it returns a response. */
  intercept: ((request: ServiceRequest) => Response | undefined) | null;
  requests: ServiceRequest[];
  /** Lets the account store `room` more bytes of titles and bodies, then refuses with storage_quota_exceeded. */
  limitStorage(user: 'ada' | 'bob', room: number): void;
  library(user: 'ada' | 'bob'): { documents: Array<{ docId: string; title: string; content: string; folderId: string | null }>; folders: Array<{ folderId: string; name: string; parentFolderId: string | null }>; images: string[] };
}

export function useImportService(): ImportService {
  const state = { intercept: null, requests: [] } as unknown as ImportService & { cookies: Record<string, string>; current: 'ada' | 'bob' };
  beforeAll(async () => {
    state.service = await startDevService();
    state.accounts = {} as ImportService['accounts'];
    state.cookies = {};
    for (const name of ['ada', 'bob'] as const) {
      const user = state.service.store.createUser({ username: name, email: `${name}@example.test`, password: 'correct horse' });
      state.accounts[name] = user.id;
      state.cookies[name] = `vantrel_session=${state.service.store.createSession(user.id)}`;
    }
  });
  afterAll(() => state.service.close());
  beforeEach(() => {
    state.current = 'ada';
    state.intercept = null;
    state.requests = [];
    vi.stubGlobal('fetch', async (input: RequestInfo | URL, init: RequestInit = {}) => {
      const path = String(input);
      const headers = new Headers(init.headers);
      const request = { method: init.method ?? 'GET', path, headers };
      state.requests.push(request);
      const answer = state.intercept?.(request);
      if (answer) return answer;
      headers.set('Cookie', state.cookies[state.current]);
      // A kept-alive socket that the service closes while a long archive is read fails the next request.
      headers.set('Connection', 'close');
      return nodeHttpFetch(state.service.url + path, { ...init, headers });
    });
  });
  afterEach(() => vi.unstubAllGlobals());
  state.signIn = (user) => {
    state.current = user;
  };
  state.limitStorage = (user, room) => {
    state.service.store.library.limits.storageBytes = state.service.store.documentBytes(state.accounts[user]) + room;
  };
  state.library = (user) => {
    const owner = state.accounts[user];
    const store = state.service.store;
    return {
      documents: store.listDocuments(owner).map((row) => ({ docId: row.doc_id, title: row.title, content: row.content, folderId: row.folder_id })),
      folders: store.listFolders(owner).map((row) => ({ folderId: row.folder_id, name: row.name, parentFolderId: row.parent_folder_id })),
      images: store.imageKeys(owner),
    };
  };
  return state;
}

/** A picked file, with its path inside a picked folder when given. */
export function pickedFile(name: string, data: string | Uint8Array, options: { folderPath?: string; type?: string } = {}): File {
  const file = new File([data as BlobPart], name, { type: options.type ?? '' });
  if (options.folderPath) Object.defineProperty(file, 'webkitRelativePath', { value: options.folderPath });
  return file;
}

/** A tiny valid PNG (1x1). */
export const PNG_1X1 = Uint8Array.from(
  atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=='),
  (c) => c.charCodeAt(0),
);
