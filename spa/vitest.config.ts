import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import { editorReadingBuildDefine } from './tooling/editorReadingBuild';

export default defineConfig({
  esbuild: { jsx: 'automatic' },
  define: editorReadingBuildDefine(fileURLToPath(new URL('.', import.meta.url))),
  test: {
    include: ['tests/**/*.test.ts', 'tests/**/*.test.tsx'],
    environment: 'happy-dom',
    setupFiles: ['tests/setup.ts'],
    // Key derivation (310,000 PBKDF2 rounds) runs several times in some tests; on a
    // loaded two-core machine the default 5 s is not enough.
    testTimeout: 20_000,
  },
});
