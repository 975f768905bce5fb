// The round-trip library in a shell signed in to the stand-in service:
// written with the page's own store, and read back in its comparable form.

import { browserCookie } from './devservice.mjs';
import { inLibrary } from './library.mjs';
import { findElement, goTo } from './pageActions.mjs';
import { comparableLibrary, imageBytes, inFileNameForm, sha256 } from './transferLibrary.mjs';

/** Puts the service's images on the service and writes the rest of the plan with the page's store. */
export async function seedTransferLibrary(shell, service, username, plan) {
  const cookie = browserCookie(service, username);
  const hostedKeys = {};
  for (const [index, image] of plan.images.entries()) {
    if (image.local) continue;
    const response = await fetch(`${service.url}/api/images`, {
      method: 'POST',
      headers: { Cookie: cookie, 'Content-Type': 'image/png' },
      body: imageBytes(image.seed, image.size),
    });
    if (!response.ok) throw new Error(`image upload answered ${response.status}`);
    hostedKeys[index] = (await response.json()).image.key;
  }
  return inLibrary(
    shell,
    `const [plan, hostedKeys] = args;
     const imageBytes = ${imageBytes.toString()};
     const started = performance.now();
     const folderIds = [];
     for (const folder of plan.folders) {
       const parentFolderId = folder.parent === null ? null : folderIds[folder.parent];
       folderIds.push((await lib.store.desktopCreateFolder({ name: folder.name, parentFolderId })).folder.folderId);
     }
     const urls = [];
     let localImages = 0;
     for (const [index, image] of plan.images.entries()) {
       if (!image.local) { urls.push('/images/' + hostedKeys[index]); continue; }
       const blob = new Blob([imageBytes(image.seed, image.size)], { type: 'image/png' });
       urls.push((await lib.store.desktopStoreLocalImage(blob)).url);
       localImages++;
     }
     for (const document of plan.documents) {
       await lib.store.desktopCreateDocument({
         title: document.title,
         content: document.body.replace(/IMAGE:(\\d+)/g, (_, n) => urls[Number(n)]),
         folderId: document.folder === null ? null : folderIds[document.folder],
       });
     }
     return { localImages, ms: performance.now() - started };`,
    [plan, hostedKeys],
  );
}

/**
 * The shell's library as {folders, documents} with, for each image reference
 * of a body, the hash of its bytes: images held on the device are hashed in
 * the page, hosted ones fetched from the service.
 */
export async function readTransferLibrary(shell, service, username) {
  const read = await inLibrary(
    shell,
    `const { folders } = await lib.store.desktopListFolders();
     const { documents: summaries } = await lib.store.desktopListDocuments();
     const documents = [];
     const hashes = {};
     const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
     for (const summary of summaries) {
       const { document } = await lib.store.desktopGetDocument(summary.docId);
       documents.push({ title: document.title, folderId: document.folderId, content: document.content });
       for (const match of document.content.matchAll(/vantrel-local-image:\\/\\/[0-9a-f-]+/g)) {
         if (hashes[match[0]]) continue;
         const source = await lib.store.desktopResolveImageSource(match[0]);
         const bytes = Uint8Array.from(atob(source.split(',')[1]), (c) => c.charCodeAt(0));
         hashes[match[0]] = hex(await crypto.subtle.digest('SHA-256', bytes));
       }
     }
     return { folders, documents, hashes };`,
  );
  const cookie = browserCookie(service, username);
  const hashOf = async (reference) => {
    if (read.hashes[reference]) return read.hashes[reference];
    const key = /u\/[^/]+\/[0-9a-f]+\.(?:png|jpg|gif|webp)/.exec(reference)?.[0];
    if (!key) return `unresolved:${reference}`;
    const response = await fetch(`${service.url}/images/${key}`, { headers: { Cookie: cookie } });
    return response.ok ? sha256(Buffer.from(await response.arrayBuffer())) : `missing:${key}`;
  };
  return { library: read, hashOf };
}

/** The page's own rules for comparing libraries, loaded through Vite (`modules` from pageModuleLoader). */
export async function transferComparison(modules) {
  const { safeFilename } = await modules.ssrLoadModule('/src/export/safeFilename.ts');
  const { extractImageReferences, rewriteImageReferences } = await modules.ssrLoadModule('/src/library/transfer/documentTransferCore.ts');
  return {
    comparable: ({ library, hashOf }) => comparableLibrary(library, hashOf, rewriteImageReferences, extractImageReferences),
    expectedCopy: (entries) => inFileNameForm(entries, safeFilename),
  };
}

/** Picks the archive on My documents through WebDriver's file upload, as a person would in the picker. */
export async function pickArchive(shell, archive) {
  await goTo(shell, '/documents');
  await shell.waitFor(`document.querySelector('input[type=file][accept]') !== null`);
  const picker = await findElement(shell, 'input[type=file][accept]');
  await shell.command('POST', `/element/${picker}/value`, { text: archive });
}
