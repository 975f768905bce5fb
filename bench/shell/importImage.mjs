// Re-encoding a 12 MB photo to within 10 MiB in the real shell's web view
// (the image worker on WebKit's canvas, which writes PNG where WebP is asked).
// The bar of 2 s holds in Chromium (bench/transfer/run.ts); this prints the
// shell's figure beside it, for the same JPEG photo and for a 12 MB PNG.
//
//   xvfb-run -a dbus-run-session -- node bench/shell/importImage.mjs   (after scripts/build.sh; RUNS, default 3)

import { PREPARE_LARGE_IMAGE } from '../../shell/e2e/largeImage.mjs';
import { startShell } from '../../shell/e2e/webdriver.mjs';

const RUNS = Number(process.env.RUNS ?? 3);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const shell = await startShell({ timeouts: { script: 180_000 } });
try {
  await shell.waitFor('window.__VANTREL_TEST_PAGE__ !== undefined');
  for (const [label, width, height, type, quality] of [
    ['JPEG photo', 4600, 3050, 'image/jpeg', 0.97],
    ['PNG', 3500, 2300, 'image/png', null],
  ]) {
    const times = [];
    let last;
    for (let run = 0; run < RUNS; run += 1) {
      last = await shell.executeAsync(PREPARE_LARGE_IMAGE, [width, height, type, quality]);
      if (last.error) throw new Error(last.error);
      times.push(last.ms);
    }
    console.log(
      `shell: re-encoding a ${(last.inputBytes / 1e6).toFixed(1)} MB ${label} (${width}x${height}) to ${last.type} of ${(last.size / 1e6).toFixed(1)} MB ` +
        `in ${last.workers.join(', ') || 'the page thread'}: median ${median(times).toFixed(0)} ms of ${RUNS} (printed; the 2 s bar is Chromium's)`,
    );
  }
} finally {
  await shell.close();
}
