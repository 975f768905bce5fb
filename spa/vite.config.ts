import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import tailwindcss from '@tailwindcss/vite';
import { editorReadingBuildDefine } from './tooling/editorReadingBuild';
import { viewportStyleSheetPlugin } from './tooling/viewportStyleSheet';

// The site owner's verification token is a build setting; this default is the
// development value.
process.env.VITE_VANTREL_SITE_VERIFICATION ??= 'Qm7rTzW2pLx9Nd4Hs8VcK3yBf6Gj1Re5Ua0Mo2Ei7Yk';

// The shell serves the build from a table compiled into the executable and
// hashes every script for the content security policy, so the output must be
// self-contained: no inline scripts, assets under /assets/.
export default defineConfig({
  publicDir: '../public',
  plugins: [tailwindcss(), viewportStyleSheetPlugin()],
  esbuild: { jsx: 'automatic' },
  define: editorReadingBuildDefine(fileURLToPath(new URL('.', import.meta.url))),
  // Import archives and images are processed in module workers.
  worker: { format: 'es' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    modulePreload: { polyfill: false },
    target: 'es2022',
    rollupOptions: {
      // Libraries mark modules "use client" for server rendering, which this page does not do.
      onwarn: (warning, warn) => {
        if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
      },
      output: {
        // The router gets its own chunk so the entry page can hint it early.
        manualChunks: (id) => (id.includes('/node_modules/@tanstack/react-router/') || id.includes('/node_modules/@tanstack/router-core/') ? 'router' : undefined),
      },
    },
  },
  // In development the page's service calls go to the stand-in service (devservice/, `npm start`).
  server: {
    port: 5173,
    strictPort: true,
    proxy: { '/api/': process.env.VANTREL_DEVSERVICE_URL ?? 'http://127.0.0.1:8787' },
  },
});
