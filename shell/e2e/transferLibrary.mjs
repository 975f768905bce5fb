// A library for the export and import round trip, the same in the shell's
// tests and benchmarks and in the browser's: folders eight levels deep,
// titles that file names cannot carry, images held on the device and on the
// service, some shared by several documents. Image bytes come from a seed, so
// Node and the page can make the same ones without sending them around.

import { createHash } from 'node:crypto';

/** Deterministic bytes behind a PNG signature; the page gets the same function as text. */
export function imageBytes(seed, size) {
  const bytes = new Uint8Array(size);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  let state = (seed * 2654435761) >>> 0;
  for (let i = 8; i < size; i++) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

const SPECIAL_TITLES = ['Plans: Q3/Q4?', 'A "quoted" <title>', '...hidden dots', 'Tabs\tand  spaces', 'x'.repeat(95)];

/**
 * The plan of a library: folders (parents first), images and documents whose
 * bodies name images as "IMAGE:n" until their addresses are known.
 */
export function transferLibraryPlan({ documents, images, localShare = 0.5 }) {
  const folders = [];
  // One chain eight levels deep, and a few shallow neighbours.
  for (let depth = 0; depth < 8; depth++) folders.push({ name: depth === 2 ? 'Level: 3*' : `Level ${depth + 1}`, parent: depth === 0 ? null : depth - 1 });
  for (let i = 0; i < 12; i++) folders.push({ name: `Area ${i}`, parent: i < 4 ? null : (i % 4) + 8 });
  const imagePlan = Array.from({ length: images }, (_, i) => ({
    seed: i + 1,
    size: 4096 + ((i * 7919) % (1024 * 1024 - 4096)),
    local: i < Math.round(images * localShare),
  }));
  const documentPlan = Array.from({ length: documents }, (_, i) => {
    const refs = images === 0 ? [] : [i % images];
    if (images > 0 && i % 5 === 0) refs.push((i * 31 + 7) % images);
    const body = [
      `# Note ${i}`,
      '',
      `Paragraph ${i} with **bold** and a [link](https://example.test/${i}).`,
      ...refs.map((n, k) => `\n![figure ${k}](IMAGE:${n})`),
      '',
      '- one',
      '- two',
      '',
    ].join('\n');
    return {
      title: i < SPECIAL_TITLES.length ? SPECIAL_TITLES[i] : `Note ${i}`,
      folder: i % 10 === 0 ? null : i % 3 === 0 ? 7 : (i % folders.length),
      body,
    };
  });
  return { folders, images: imagePlan, documents: documentPlan };
}

export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

/**
 * The comparable form of a library: for each document its folder path, title
 * and body with each image reference replaced by the hash of its bytes.
 * `library` is {folders: [{folderId, name, parentFolderId}], documents: [{title,
 * folderId, content}]}, `hashOf` answers the hash of a reference's image.
 */
export async function comparableLibrary(library, hashOf, rewrite, extract) {
  const byId = new Map(library.folders.map((folder) => [folder.folderId, folder]));
  const pathOf = (folderId) => {
    const names = [];
    for (let id = folderId; id && byId.has(id); id = byId.get(id).parentFolderId) names.unshift(byId.get(id).name);
    return names.join('/');
  };
  const entries = [];
  for (const document of library.documents) {
    const hashes = new Map();
    for (const reference of extract(document.content)) hashes.set(reference, `sha256:${await hashOf(reference)}`);
    entries.push({ path: pathOf(document.folderId), title: document.title, body: rewrite(document.content, hashes) });
  }
  return entries.sort((a, b) => (a.path + '/' + a.title < b.path + '/' + b.title ? -1 : 1));
}

/** The comparable form a copy imported from the archive must have: folder names and titles as file names carry them. */
export function inFileNameForm(entries, safeFilename) {
  return entries.map((entry) => ({
    ...entry,
    path: entry.path.split('/').filter(Boolean).map((name) => safeFilename(name, 'Folder')).join('/'),
    title: safeFilename(entry.title, 'Untitled'),
  }));
}

/** Paths ("folders/title") in order, and the bodies of the copy that differ from the expected ones. */
export function compareLibraries(expected, copy) {
  const key = (entry) => `${entry.path}/${entry.title}`;
  const bodies = new Map(copy.map((entry) => [key(entry), entry.body]));
  return {
    expectedPaths: expected.map(key).sort(),
    copyPaths: copy.map(key).sort(),
    differentBodies: expected.filter((entry) => bodies.get(key(entry)) !== entry.body).map(key),
  };
}
