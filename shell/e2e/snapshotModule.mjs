// The page's snapshot module, bundled from its sources as one script that a
// test or benchmark runs in the shell's page (the panel that will bundle it
// into the page itself comes later): window.VantrelSnapshots.

import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const spa = resolve(dirname(fileURLToPath(import.meta.url)), '../../spa');
export const requireFromSpa = createRequire(join(spa, 'package.json'));

export async function snapshotModuleScript() {
  const esbuild = requireFromSpa('esbuild');
  const result = await esbuild.build({
    entryPoints: [join(spa, 'src/snapshots/index.ts')],
    bundle: true,
    format: 'iife',
    globalName: 'VantrelSnapshots',
    target: 'es2022',
    write: false,
  });
  return `${result.outputFiles[0].text}\nwindow.VantrelSnapshots = VantrelSnapshots;`;
}
