import { defineConfig } from 'vite';
import tailwindcss from '@tailwindcss/vite';

// The shell serves the build from a table compiled into the executable and
// hashes every script for the content security policy, so the output must be
// self-contained: no inline scripts, assets under /assets/.
export default defineConfig({
  publicDir: '../public',
  plugins: [tailwindcss()],
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    modulePreload: { polyfill: false },
    target: 'es2022',
  },
  server: { port: 5173, strictPort: true },
});
