import { defineConfig } from 'vitest/config';

// Browser end-to-end suites: Debian's Chromium driven by playwright-core over
// the built page (spa/dist) and the stand-in service.
export default defineConfig({
  esbuild: { jsx: 'automatic' },
  test: {
    include: ['e2e/**/*.e2e.test.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
