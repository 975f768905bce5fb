// Local-library import into an account through the real shell: 500
// documents and 50 images of the encrypted local library copied by the
// page's own code over the bridge into the shell's import commands (bar:
// under 30 s, from the password check to the finalize).
// Run from spa/ (after scripts/build.sh, or with VANTREL_BINARY set):
//   xvfb-run -a dbus-run-session -- npx vite-node ../bench/library/localImport.ts
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
// @ts-expect-error: plain JavaScript helper of the shell's end-to-end suite
import { startShell } from '../../shell/e2e/webdriver.mjs';

const DOCUMENTS = Number(process.env.DOCUMENTS ?? 500);
const IMAGES = Number(process.env.IMAGES ?? 50);
const IMAGE_BYTES = 200 * 1024;
const BAR_MS = 30_000;

const outDir = mkdtempSync(join(tmpdir(), 'vantrel-local-import-bench-'));
let script: string;
try {
  await build({
    configFile: false,
    logLevel: 'warn',
    root: resolve(import.meta.dirname, '../../spa'),
    build: {
      outDir,
      emptyOutDir: true,
      minify: true,
      lib: { entry: resolve(import.meta.dirname, 'localImportPage.ts'), name: 'LocalImportBench', formats: ['iife'], fileName: () => 'bench.js' },
    },
  });
  script = readFileSync(join(outDir, 'bench.js'), 'utf8');
} finally {
  rmSync(outDir, { recursive: true, force: true });
}

const shell = await startShell({ timeouts: { script: 600000 } });
try {
  await shell.execute(`${script}\nwindow.LocalImportBench = LocalImportBench;`);
  const answer = (await shell.executeAsync(
    `const [documents, images, bytes, done] = arguments;
     window.LocalImportBench.run(documents, images, bytes).then(done, (error) => done({ error: String(error) }));`,
    [DOCUMENTS, IMAGES, IMAGE_BYTES],
  )) as { seedMs: number; importMs: number; imported: { documents: number; folders: number; images: number } } | { error: string };
  if ('error' in answer) throw new Error(answer.error);
  const { imported, importMs, seedMs } = answer;
  if (imported.documents !== DOCUMENTS || imported.images !== IMAGES) throw new Error(`imported ${JSON.stringify(imported)}`);
  console.log('local-library import into an account in the real shell (WebKitGTK), timed by the page');
  console.log(`  library written in ${(seedMs / 1000).toFixed(1)} s: ${DOCUMENTS} documents, ${imported.folders} folders, ${IMAGES} images of ${IMAGE_BYTES / 1024} KiB`);
  console.log(
    `import ${DOCUMENTS} documents and ${IMAGES} images: ${(importMs / 1000).toFixed(2)} s (bar < ${BAR_MS / 1000} s)  ${importMs < BAR_MS ? 'ok' : 'OVER BAR'}`,
  );
} finally {
  await shell.close();
}
