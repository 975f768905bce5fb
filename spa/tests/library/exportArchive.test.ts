import { unzipSync } from 'fflate';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getImageHostOrigin } from '../../src/frame/config';
import { desktopStoreLocalImage } from '../../src/library/images/localImageStore';
import { desktopCreateDocument, desktopCreateFolder, desktopListDocuments, desktopListFolders } from '../../src/library/offline/store';
import type { DocumentSummary, Folder } from '../../src/library/offline/types';
import { EXPORT_STREAM_PART_BYTES } from '../../src/export/exportStream';
import { exportDocumentsArchive, type MarkdownExportManifest } from '../../src/library/transfer/exportArchive';
import { installFakeDesktop } from '../frame/fakeDesktop';
import { ACCOUNT, useStore } from './harness';

const ROOT = 'Vantrel Export/';
const KEY = 'u/owner-1/0123456789abcdef.png';
const MISSING_KEY = 'u/owner-1/fedcba9876543210.jpg';
const PNG = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 7, 7, 7]);

const text = (bytes: Uint8Array | undefined) => (bytes ? new TextDecoder().decode(bytes) : undefined);

function summary(docId: string, title: string, folderId: string | null): DocumentSummary {
  return { docId, title, folderId, sortOrder: 0, revision: 1, createdAt: null, updatedAt: null };
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('export archive in a browser', () => {
  /** The service: documents by id, one hosted image, every other image 404; records requests. */
  function stubService(contents: Record<string, { title: string; content: string; folderId: string | null }>) {
    const requests: string[] = [];
    vi.stubGlobal('fetch', async (input: RequestInfo | URL) => {
      const path = String(input);
      requests.push(path);
      const json = (value: unknown) => new Response(JSON.stringify(value), { status: 200, headers: { 'Content-Type': 'application/json' } });
      const doc = /^\/api\/documents\/([^/]+)$/.exec(path);
      if (doc) return json({ document: { docId: doc[1], ...contents[doc[1]] } });
      if (path === `/images/${KEY}`) return new Response(PNG, { status: 200, headers: { 'Content-Type': 'image/png' } });
      if (path === '/api/analytics/events') return json({ ok: true });
      return new Response(null, { status: 404 });
    });
    let saved: Blob | undefined;
    const savedName: string[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      saved = blob as Blob;
      return 'blob:export';
    });
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      savedName.push(this.download);
    });
    return { requests, archive: async () => unzipSync(new Uint8Array(await saved!.arrayBuffer())), savedName };
  }

  it('writes folders, unique names, shared images once and a manifest of what failed', async () => {
    const folders: Folder[] = [
      { folderId: 'a', name: 'Work: 2026', parentFolderId: null, organizerKind: null },
      { folderId: 'b', name: 'Plans', parentFolderId: 'a', organizerKind: null },
      // A loop must not hang the walk.
      { folderId: 'x', name: 'Loop', parentFolderId: 'y', organizerKind: null },
      { folderId: 'y', name: 'Back', parentFolderId: 'x', organizerKind: null },
    ];
    const outside = 'https://elsewhere.example/u/owner-1/0123456789abcdef.png';
    const service = stubService({
      d1: { title: 'Roadmap', content: `![plan](/images/${KEY}) and <img src="${getImageHostOrigin()}/${KEY}">`, folderId: 'b' },
      d2: { title: 'roadmap', content: `again ![](/images/${KEY}?v=2) ![gone](/images/${MISSING_KEY}) ![out](${outside})`, folderId: 'b' },
      d3: { title: '///', content: `![](/images/${KEY})`, folderId: null },
      d4: { title: 'Cycle', content: 'loop', folderId: 'x' },
    });
    const progress: Array<[number, number]> = [];
    const saved = await exportDocumentsArchive(
      [summary('d1', 'Roadmap', 'b'), summary('d2', 'roadmap', 'b'), summary('d3', '///', null), summary('d4', 'Cycle', 'x')],
      folders,
      (done, total) => progress.push([done, total]),
    );

    expect(saved).toBe(true);
    expect(service.savedName).toEqual([`vantrel-export-${new Date().toISOString().slice(0, 10)}.zip`]);
    const files = await service.archive();
    expect(Object.keys(files).sort()).toEqual(
      [
        'Back/Loop/Cycle.md',
        'Untitled.md',
        `assets/${KEY}`,
        'manifest.json',
        'Work 2026/Plans/Roadmap.md',
        'Work 2026/Plans/roadmap-2.md',
      ].map((path) => ROOT + path).sort(),
    );
    expect(text(files[`${ROOT}Work 2026/Plans/Roadmap.md`])).toBe(
      `![plan](../../assets/${KEY}) and <img src="../../assets/${KEY}">`,
    );
    expect(text(files[`${ROOT}Work 2026/Plans/roadmap-2.md`])).toBe(
      `again ![](../../assets/${KEY}) ![gone](/images/${MISSING_KEY}) ![out](${outside})`,
    );
    expect(text(files[`${ROOT}Untitled.md`])).toBe(`![](assets/${KEY})`);
    expect(files[`${ROOT}assets/${KEY}`]).toEqual(PNG);
    const manifest = JSON.parse(text(files[`${ROOT}manifest.json`])!) as MarkdownExportManifest;
    expect(Object.keys(manifest)).toEqual(['format', 'version', 'generatedAt', 'documents', 'images', 'failedImages']);
    expect(manifest).toMatchObject({ format: 'vantrel-markdown-export', version: 1, documents: 4, images: 1, failedImages: [MISSING_KEY] });
    expect(text(files[`${ROOT}manifest.json`])).toContain('\n  "format"');

    expect(service.requests.filter((path) => path.startsWith('/images/'))).toEqual([`/images/${KEY}`, `/images/${MISSING_KEY}`]);
    expect(service.requests.some((path) => path.includes('elsewhere'))).toBe(false);
    expect(service.requests.filter((path) => path === '/api/analytics/events')).toHaveLength(1);
    expect(progress).toEqual([[0, 4], [1, 4], [2, 4], [3, 4], [4, 4]]);
  });

  it('fails the whole export when a document cannot be loaded, and saves nothing', async () => {
    const service = stubService({});
    vi.stubGlobal('fetch', async () => new Response(JSON.stringify({ error: 'gone', code: 'not_found' }), { status: 404 }));
    await expect(exportDocumentsArchive([summary('d1', 'A', null)], [], () => undefined)).rejects.toThrow();
    expect(service.savedName).toEqual([]);
  });
});

describe('export archive in the shell', () => {
  /** The shell's side of the export stream: the parts it was sent, and what became of them. */
  let shellFile: { begun: number; parts: Uint8Array[]; committed: boolean; aborted: boolean };
  let dialogAnswer: string | null;
  let appendFailure: string | null;
  let httpRequests: string[];
  let desktop: ReturnType<typeof installFakeDesktop>;

  beforeEach(() => {
    const db = useStore();
    shellFile = { begun: 0, parts: [], committed: false, aborted: false };
    dialogAnswer = '1';
    appendFailure = null;
    httpRequests = [];
    desktop = installFakeDesktop(
      (cmd, args) => {
        if (cmd === 'desktop_export_stream_begin') {
          shellFile.begun += 1;
          return dialogAnswer;
        }
        if (cmd === 'desktop_export_stream_append') {
          if (appendFailure) throw new Error(appendFailure);
          shellFile.parts.push(args as Uint8Array);
          return null;
        }
        if (cmd === 'desktop_export_stream_commit') {
          shellFile.committed = true;
          return true;
        }
        if (cmd === 'desktop_export_stream_abort') shellFile.aborted = true;
        return null;
      },
      // Offline: the network answers nothing.
      async (input) => {
        httpRequests.push(String(input));
        throw new TypeError('Failed to fetch');
      },
    );
    // A hosted image the device has cached.
    db.runSync(
      `INSERT INTO offline_images (account_id, image_id, content_type, base64_data, byte_size, object_key, remote_url, created_at, is_local_origin)
       VALUES ($1, 'c1', 'image/png', $2, $3, $4, $5, '2026-12-17T00:00:00.000Z', 0)`,
      [ACCOUNT, btoa(String.fromCharCode(...PNG)), PNG.length, KEY, `${getImageHostOrigin()}/${KEY}`],
    );
  });

  afterEach(() => desktop.uninstall());

  const savedArchive = () => unzipSync(new Uint8Array(Buffer.concat(shellFile.parts)));
  const analyticsSent = () => httpRequests.some((url) => url.endsWith('/api/analytics/events'));

  async function library(localImage = PNG) {
    const folder = (await desktopCreateFolder({ name: 'Notes' })).folder;
    const local = await desktopStoreLocalImage(new Blob([localImage], { type: 'image/png' }));
    await desktopCreateDocument({ title: 'Root', content: `![local](${local.url})` });
    await desktopCreateDocument({ title: 'Nested', content: `![cached](/images/${KEY}) ![uncached](/images/${MISSING_KEY})`, folderId: folder.folderId });
    return {
      local,
      documents: (await desktopListDocuments()).documents,
      folders: (await desktopListFolders()).folders,
    };
  }

  it('exports local and cached hosted images from the offline store without a request for them', async () => {
    const { local, documents, folders } = await library();
    expect(await exportDocumentsArchive(documents, folders, () => undefined)).toBe(true);
    expect(shellFile.committed).toBe(true);
    const files = savedArchive();
    const localPath = `assets/offline/${local.url.split('//')[1]}.png`;
    expect(text(files[`${ROOT}Root.md`])).toBe(`![local](${localPath})`);
    expect(files[ROOT + localPath]).toEqual(PNG);
    expect(text(files[`${ROOT}Notes/Nested.md`])).toBe(`![cached](../assets/${KEY}) ![uncached](/images/${MISSING_KEY})`);
    expect(files[`${ROOT}assets/${KEY}`]).toEqual(PNG);
    expect(JSON.parse(text(files[`${ROOT}manifest.json`])!)).toMatchObject({ images: 2, failedImages: [MISSING_KEY] });
    // The cached image is not downloaded, the missing one once: the documents the export opens do not cache their images meanwhile.
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(httpRequests.filter((url) => url.includes(KEY))).toEqual([]);
    expect(httpRequests.filter((url) => url.includes(MISSING_KEY))).toHaveLength(1);
    await vi.waitFor(() => expect(analyticsSent()).toBe(true));
  });

  it('sends a large archive in bounded parts, in order', async () => {
    await library();
    // Random text compresses to three quarters: the archive spans a few parts.
    const random = new Uint8Array(768 * 1024);
    const bodies: string[] = [];
    for (let i = 0; i < 8; i++) {
      for (let offset = 0; offset < random.length; offset += 65536) crypto.getRandomValues(random.subarray(offset, offset + 65536));
      bodies.push(Buffer.from(random).toString('base64'));
      await desktopCreateDocument({ title: `Large ${i}`, content: bodies[i] });
    }
    const { documents } = await desktopListDocuments();
    expect(await exportDocumentsArchive(documents, (await desktopListFolders()).folders, () => undefined)).toBe(true);
    expect(shellFile.parts.length).toBeGreaterThan(1);
    for (const part of shellFile.parts) expect(part.length).toBeLessThan(EXPORT_STREAM_PART_BYTES + 1024 * 1024);
    const files = savedArchive();
    bodies.forEach((body, i) => expect(text(files[`${ROOT}Large ${i}.md`])).toBe(body));
  });

  it('answers false for a cancelled save, before building anything, and sends no event', async () => {
    const { documents, folders } = await library();
    dialogAnswer = null;
    expect(await exportDocumentsArchive(documents, folders, () => undefined)).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(shellFile).toMatchObject({ begun: 1, parts: [], committed: false });
    expect(analyticsSent()).toBe(false);
    expect(desktop.calls.some((call) => JSON.stringify(call.args ?? '').includes('analytics'))).toBe(false);
  });

  it('fails with the shell\'s error when writing fails, drops the file and sends no event', async () => {
    const { documents, folders } = await library();
    appendFailure = 'No space left on device';
    await expect(exportDocumentsArchive(documents, folders, () => undefined)).rejects.toThrow('No space left on device');
    expect(shellFile).toMatchObject({ committed: false, aborted: true });
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(analyticsSent()).toBe(false);
  });
});
