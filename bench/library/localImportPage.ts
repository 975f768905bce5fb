// Runs inside the real shell's page: a local-mode library written with the
// store's own code, then copied into an account through the shell's three
// import commands, timed with the page's clock. Built by localImport.ts.
import { desktopImportLocalMode } from '../../spa/src/library/localMode/localImport';
import { configureDesktopLocalMode, leaveDesktopLocalMode } from '../../spa/src/library/localMode/localMode';
import { setSessionAccountReader } from '../../spa/src/library/offline/account';
import { desktopStoreLocalImage } from '../../spa/src/library/images/localImageStore';
import { desktopCreateDocument, desktopCreateFolder } from '../../spa/src/library/offline/store';

const PASSWORD = 'benchmark password';
const PARAGRAPH = 'The quiet river carried notes of spring across valleys where writers gather every morning. '.repeat(40);

function imageBytes(seed: number, size: number): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(size);
  let state = seed * 2654435761;
  for (let i = 0; i < size; i += 1) {
    state = (state * 1103515245 + 12345) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

export async function run(documents: number, images: number, imageBytesEach: number) {
  const seedStart = performance.now();
  await configureDesktopLocalMode(PASSWORD);
  const folders: string[] = [];
  for (let i = 0; i < 10; i += 1) {
    folders.push((await desktopCreateFolder({ name: `Folder ${i}`, parentFolderId: i % 2 === 1 ? folders[i - 1] : null })).folder.folderId);
  }
  const urls: string[] = [];
  for (let i = 0; i < images; i += 1) {
    urls.push((await desktopStoreLocalImage(new Blob([imageBytes(i + 1, imageBytesEach)], { type: 'image/png' }))).url);
  }
  for (let i = 0; i < documents; i += 1) {
    await desktopCreateDocument({
      title: `Note ${i}`,
      content: `# Note ${i}\n\n${PARAGRAPH}\n\n![figure](${urls[i % urls.length]})\n`,
      folderId: i % 3 === 0 ? null : folders[i % folders.length],
    });
  }
  leaveDesktopLocalMode();
  setSessionAccountReader(async () => 'bench-account');
  const seedMs = performance.now() - seedStart;

  const start = performance.now();
  const imported = await desktopImportLocalMode(PASSWORD);
  return { seedMs, importMs: performance.now() - start, imported };
}
