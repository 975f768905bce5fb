// A digest of everything that decides how the editor reads a Markdown body into its
// document: the editor's sources, the installed libraries and their patches. Readings kept
// between runs carry it, so a build that could read a body differently never takes a
// reading an earlier build kept.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join, relative } from 'node:path';

function filesUnder(directory: string): string[] {
  if (!existsSync(directory)) return [];
  return readdirSync(directory, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath, entry.name));
}

/** The digest for the page build rooted at `root` (the directory holding package-lock.json). */
export function editorReadingBuild(root: string): string {
  const files = [...filesUnder(join(root, 'src', 'editor')), ...filesUnder(join(root, 'patches')), join(root, 'package-lock.json')]
    .map((file) => relative(root, file))
    .sort();
  const hash = createHash('sha256');
  for (const file of files) {
    hash.update(`${file}\0`);
    hash.update(readFileSync(join(root, file)));
    hash.update('\0');
  }
  return hash.digest('hex').slice(0, 16);
}

/** The build-time constant the page reads it from, for Vite's and esbuild's `define`. */
export function editorReadingBuildDefine(root: string): Record<string, string> {
  return { __EDITOR_READING_BUILD__: JSON.stringify(editorReadingBuild(root)) };
}
