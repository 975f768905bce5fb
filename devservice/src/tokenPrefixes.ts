import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

// The desktop token prefixes live in one file at the repository's root, read
// by the shell's build and the page as well. This module runs from src/ (page
// tests) or from dist/src/ (its own tests), so the file is looked for upwards.
function findPrefixFile(): string {
  let dir = dirname(fileURLToPath(import.meta.url));
  for (;;) {
    const candidate = join(dir, 'config', 'desktop-token-prefixes.json');
    if (existsSync(candidate)) return candidate;
    const parent = dirname(dir);
    if (parent === dir) throw new Error('config/desktop-token-prefixes.json not found');
    dir = parent;
  }
}

const prefixes = JSON.parse(readFileSync(findPrefixFile(), 'utf8')) as { accessTokenPrefix: string; refreshTokenPrefix: string };

export const ACCESS_TOKEN_PREFIX = prefixes.accessTokenPrefix;
export const REFRESH_TOKEN_PREFIX = prefixes.refreshTokenPrefix;
