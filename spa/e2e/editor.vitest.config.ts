import { defineConfig } from 'vitest/config';

// Runs the editor's browser suites alone: npx vitest run --config e2e/editor.vitest.config.ts
export default defineConfig({
  test: {
    include: ['e2e/editor*.e2e.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
