import { signedIn, type Context, type Route } from './context.js';
import { coverPng, parseRatio } from './covers.js';
import { HttpError, readJson, sendJson, text } from './http.js';
import { documentJson } from './libraryRoutes.js';
import type { VersionRow } from './versions.js';

// Version history of a document, and cover generation.

function versionJson(row: VersionRow, withContent: boolean) {
  return {
    revision: row.revision,
    title: row.title,
    createdAt: row.created_at,
    source: row.source,
    safetySnapshot: false,
    ...(withContent ? { content: row.content } : {}),
  };
}

/** The version named by the path, of a document the user owns. */
function ownVersion(context: Context) {
  const owner = signedIn(context).id;
  const document = context.store.library.liveDocument(owner, context.params.docId);
  const revision = Number(context.params.revision);
  if (!/^[1-9][0-9]*$/.test(context.params.revision) || !Number.isSafeInteger(revision)) {
    throw new HttpError(400, 'bad_request', 'The revision must be a positive integer');
  }
  const version = context.store.versions.get(document.doc_id, revision);
  if (!version) throw new HttpError(404, 'version_not_found', 'Version not found');
  return { owner, document, version };
}

export function versionRoutes(): Route[] {
  return [
    ['GET', '/api/documents/:docId/versions', (context) => {
      const document = context.store.library.liveDocument(signedIn(context).id, context.params.docId);
      sendJson(context.response, 200, { versions: context.store.versions.list(document.doc_id).map((version) => versionJson(version, false)) });
    }],
    ['GET', '/api/documents/:docId/versions/:revision', (context) => {
      sendJson(context.response, 200, { version: versionJson(ownVersion(context).version, true) });
    }],
    ['POST', '/api/documents/:docId/versions/:revision/restore', async (context) => {
      const { owner, document, version } = ownVersion(context);
      const expected = (await readJson(context.request)).expectedRevision;
      if (typeof expected !== 'number' || !Number.isInteger(expected)) throw new HttpError(400, 'bad_request', 'expectedRevision is required');
      const { title, content, theme, cover_mode, cover_ratio, cover_image_source, cover_prompt } = version;
      const fields = { title, content, theme, cover_mode, cover_ratio, cover_image_source, cover_prompt };
      const restored = context.store.library.updateDocument(owner, document.doc_id, fields, expected, 'restore');
      sendJson(context.response, 200, { document: documentJson(restored) });
    }],
    ['POST', '/api/wechat/cover/generate', async (context) => {
      signedIn(context);
      const body = await readJson(context.request);
      if (!text(body, 'prompt')?.trim()) throw new HttpError(400, 'cover_prompt_required', 'A prompt is required');
      const ratio = parseRatio(text(body, 'ratio') ?? '2.35:1');
      if (!ratio) throw new HttpError(400, 'cover_ratio_invalid', 'The cover ratio is not valid');
      sendJson(context.response, 200, { cover: { base64: coverPng(ratio).toString('base64'), mimeType: 'image/png' } });
    }],
  ];
}
