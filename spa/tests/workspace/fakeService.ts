import { vi } from 'vitest';

// The cloud service as the page sees it through fetch: documents with
// revisions, image uploads and image releases. Answers can be held back to
// run requests concurrently, and the service can go down.

export interface ServedDocument {
  title: string;
  content: string;
  theme: string;
  coverImageSource: string;
  revision: number;
}

export interface RecordedRequest {
  method: string;
  path: string;
  body: Record<string, unknown> | null;
  headers: Headers;
}

const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

export class FakeService {
  readonly documents = new Map<string, ServedDocument>();
  readonly requests: RecordedRequest[] = [];
  down = false;
  /** While set, document writes wait for it before answering. */
  hold: Promise<void> | null = null;
  /** While set, image uploads wait for it before answering. */
  uploadHold: Promise<void> | null = null;
  uploads = 0;
  readonly uploadedNames: string[] = [];
  readonly fetchedUrls: string[] = [];
  concurrentWrites = 0;
  maxConcurrentWrites = 0;
  /** The signed-in user's account, for the editor page's session read. */
  account: string | null = null;
  editorTabs: { tabs: string[]; activeDocId: string | null } = { tabs: [], activeDocId: null };
  /** This many reads of the tab set fail before one succeeds. */
  failingTabReads = 0;
  /** While set, reads of the tab set wait for it before answering. */
  tabsHold: Promise<void> | null = null;
  /** While set, reads of the document list wait for it before answering. */
  listHold: Promise<void> | null = null;
  readonly trashed: string[] = [];
  private created = 0;

  /** Kept versions per document, newest first (as the service lists them). */
  readonly versions = new Map<string, Array<{ revision: number; title: string; content: string; source: string; createdAt: string; safetySnapshot: boolean }>>();
  /** While set, the answer for one version waits for it (keyed by revision). */
  readonly versionHolds = new Map<number, Promise<void>>();

  constructor() {
    vi.stubGlobal('fetch', (path: string, init: RequestInit = {}) => this.handle(String(path), init));
  }

  put(docId: string, document: Partial<ServedDocument> = {}): ServedDocument {
    const served = { title: '', content: '', theme: '', coverImageSource: '', revision: 1, ...document };
    this.documents.set(docId, served);
    return served;
  }

  writes(docId?: string): RecordedRequest[] {
    return this.requests.filter((request) => request.method === 'PUT' && (!docId || request.path.endsWith(`/${docId}`)));
  }

  holdUploads(): () => void {
    let release!: () => void;
    this.uploadHold = new Promise<void>((resolve) => (release = resolve));
    return () => {
      this.uploadHold = null;
      release();
    };
  }

  holdWrites(): () => void {
    let release!: () => void;
    this.hold = new Promise<void>((resolve) => (release = resolve));
    return () => {
      this.hold = null;
      release();
    };
  }

  private async handle(path: string, init: RequestInit): Promise<Response> {
    const method = init.method ?? 'GET';
    const body = typeof init.body === 'string' ? (JSON.parse(init.body) as Record<string, unknown>) : null;
    this.requests.push({ method, path, body, headers: new Headers(init.headers) });
    if (this.down) throw new TypeError('Failed to fetch');
    const documentMatch = /^\/api\/documents\/([^/]+)$/.exec(path);
    if (path === '/api/auth/session') {
      return json(200, { user: this.account ? { id: 1, authUserId: this.account, email: '', username: 'ada', nickname: '', avatarUrl: '' } : null });
    }
    if (path === '/api/documents' && method === 'GET') {
      if (this.listHold) await this.listHold;
      const documents = [...this.documents].map(([docId, served], sortOrder) => ({ docId, title: served.title, folderId: null, sortOrder, revision: served.revision, createdAt: null, updatedAt: null }));
      return json(200, { documents });
    }
    if (path === '/api/documents' && method === 'POST') {
      this.created += 1;
      const docId = `new-${this.created}`;
      const served = this.put(docId, { title: String(body?.title ?? ''), content: String(body?.content ?? ''), theme: String(body?.theme ?? '') });
      return json(200, { document: { docId, ...served } });
    }
    if (documentMatch && method === 'DELETE') {
      const docId = decodeURIComponent(documentMatch[1]);
      this.trashed.push(docId);
      this.documents.delete(docId);
      return json(200, { success: true });
    }
    if (path === '/api/folders' && method === 'GET') return json(200, { folders: [] });
    if (path === '/api/editor/tabs' && method === 'GET') {
      if (this.tabsHold) await this.tabsHold;
      if (this.failingTabReads > 0) {
        this.failingTabReads -= 1;
        return json(500, { error: 'Internal error', code: 'internal_error' });
      }
      return json(200, this.editorTabs);
    }
    if (path === '/api/editor/tabs' && method === 'PUT') {
      this.editorTabs = body as typeof this.editorTabs;
      return json(200, this.editorTabs);
    }
    if (documentMatch && method === 'PUT') return this.write(decodeURIComponent(documentMatch[1]), body!);
    if (documentMatch && method === 'GET') {
      const docId = decodeURIComponent(documentMatch[1]);
      const served = this.documents.get(docId);
      return served ? json(200, { document: { docId, ...served } }) : json(404, { error: 'Document not found', code: 'not_found' });
    }
    const versionsMatch = /^\/api\/documents\/([^/]+)\/versions(?:\/(\d+)(\/restore)?)?$/.exec(path);
    if (versionsMatch) return this.versionsRequest(decodeURIComponent(versionsMatch[1]), versionsMatch[2], Boolean(versionsMatch[3]), body);
    if (path === '/api/images/fetch' && method === 'POST') {
      this.fetchedUrls.push(String(body!.url));
      const key = `u/ada/${String(this.fetchedUrls.length).padStart(8, 'f')}.png`;
      return json(200, { image: { key, url: `https://img.test/${key}` } });
    }
    if (path === '/api/images' && method === 'POST') {
      this.uploadedNames.push(init.body instanceof File ? init.body.name : '');
      if (this.uploadHold) await this.uploadHold;
      this.uploads += 1;
      const key = `u/ada/${String(this.uploads).padStart(8, '0')}.png`;
      return json(200, { image: { key, url: `https://img.test/${key}` } });
    }
    if (path === '/api/wechat/cover/generate' && method === 'POST') {
      if (!String(body?.prompt ?? '').trim()) return json(400, { error: 'A prompt is required', code: 'cover_prompt_required' });
      return json(200, { cover: { base64: 'R0lGODlh', mimeType: 'image/gif' } });
    }
    if (path === '/api/storage/release-images') return json(200, { queued: (body?.keys as unknown[]).length });
    return json(404, { error: 'Not found', code: 'not_found' });
  }

  private async versionsRequest(docId: string, revision: string | undefined, restore: boolean, body: Record<string, unknown> | null): Promise<Response> {
    const kept = this.versions.get(docId) ?? [];
    if (revision === undefined) return json(200, { versions: kept.map(({ content: _content, ...listed }) => listed) });
    const version = kept.find((candidate) => candidate.revision === Number(revision));
    if (!version) return json(404, { error: 'Version not found', code: 'version_not_found' });
    if (!restore) {
      await this.versionHolds.get(version.revision);
      return json(200, { version });
    }
    const served = this.documents.get(docId)!;
    if (body?.expectedRevision !== served.revision) return json(409, { error: 'Document revision conflict', code: 'document_revision_conflict' });
    Object.assign(served, { title: version.title, content: version.content, revision: served.revision + 1 });
    return json(200, { document: { docId, ...served } });
  }

  private async write(docId: string, body: Record<string, unknown>): Promise<Response> {
    this.concurrentWrites += 1;
    this.maxConcurrentWrites = Math.max(this.maxConcurrentWrites, this.concurrentWrites);
    try {
      if (this.hold) await this.hold;
      const served = this.documents.get(docId);
      if (!served) return json(404, { error: 'Document not found', code: 'not_found' });
      // `forceVersion` asks for a kept version; it never skips the revision check.
      if (body.expectedRevision !== served.revision) {
        return json(409, { error: 'Document revision conflict', code: 'document_revision_conflict' });
      }
      Object.assign(served, {
        title: body.title,
        content: body.content,
        theme: body.theme,
        coverImageSource: body.coverImageSource,
        revision: served.revision + 1,
      });
      return json(200, { document: { docId, ...served } });
    } finally {
      this.concurrentWrites -= 1;
    }
  }
}

/** Local storage whose writes can be refused, as a full quota does. */
export function refusableStorage(): { storage: Storage; refuse: (refusing: boolean) => void } {
  const memory = new Map<string, string>();
  let refusing = false;
  const storage = {
    get length() {
      return memory.size;
    },
    key: (index: number) => [...memory.keys()][index] ?? null,
    getItem: (key: string) => memory.get(key) ?? null,
    setItem: (key: string, value: string) => {
      if (refusing) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      memory.set(key, String(value));
    },
    removeItem: (key: string) => void memory.delete(key),
    clear: () => memory.clear(),
  } as Storage;
  return { storage, refuse: (next) => (refusing = next) };
}
