import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

/** Every README of the page's installed packages, by path: real Markdown from many hands. */
export function installedReadmes(): string[] {
  const root = join(__dirname, '../../node_modules');
  const found: string[] = [];
  const visit = (dir: string, depth: number) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (/^readme\.md$/i.test(name)) found.push(path);
      else if (depth < 2 && !name.startsWith('.') && statSync(path).isDirectory()) visit(path, depth + 1);
    }
  };
  visit(root, 0);
  return found.sort();
}
