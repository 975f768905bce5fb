// Configuration snapshots end to end in the real shell: the page's own
// snapshot module (bundled from its sources and loaded into the running page)
// scans a synthetic home through the shell, seals and opens the snapshot with
// WebKit's crypto, and restores the files into a folder that the scripted
// folder dialog picks.

import assert from 'node:assert/strict';
import { createDecipheriv, pbkdf2Sync, randomBytes } from 'node:crypto';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { requireFromSpa, snapshotModuleScript } from './snapshotModule.mjs';
import { makeProfile, startShell } from './webdriver.mjs';

const { unzipSync } = requireFromSpa('fflate');

const PASSWORD = 'e2e migration password';

const homeFiles = {
  '.zshrc': Buffer.from('export EDITOR=vim\n'),
  '.ssh/id_ed25519': Buffer.from([0, 1, 2, 0xfe, 0xff, 0x80]),
  '.config/fish/config.fish': Buffer.from('set -x A 1\n'),
  '.config/empty.conf': Buffer.alloc(0),
  '.config/Code/User/settings.json': Buffer.from('{"editor.fontSize": 14}'),
  // Over one upload part: the restore's call reaches the shell in parts.
  '.config/large.json': Buffer.concat([Buffer.alloc(8.5 * 1024 * 1024, '{"k": 1}\n'), randomBytes(64)]),
};

describe('configuration snapshots in the shell', () => {
  let shell;
  let home;
  let restoreFolder;
  before(async () => {
    const profile = makeProfile();
    home = join(profile.dir, 'home');
    restoreFolder = join(profile.dir, 'restored');
    mkdirSync(restoreFolder);
    for (const [path, bytes] of Object.entries(homeFiles)) {
      mkdirSync(dirname(join(home, path)), { recursive: true });
      writeFileSync(join(home, path), bytes);
    }
    profile.env.HOME = home;
    profile.env.VANTREL_TEST_DIALOG_ANSWERS = JSON.stringify([restoreFolder]);
    shell = await startShell({ profile });
    await shell.execute(await snapshotModuleScript());
  });
  after(async () => {
    await shell?.close();
  });

  test('scan, seal, open and restore keep every byte and write private files', async () => {
    const outcome = await shell.executeAsync(
      `const [password, done] = arguments;
       (async () => {
         const S = window.VantrelSnapshots;
         const files = await S.desktopScanConfigFiles();
         const sealed = await S.encryptConfigSnapshot(files, password);
         const opened = await S.decryptConfigSnapshot(sealed.envelope, password);
         const written = await S.desktopRestoreConfigFiles(opened.files, 'en');
         return {
           paths: files.map((file) => file.path),
           allBytes: files.every((file) => file.bytes instanceof Uint8Array),
           envelope: sealed.envelope,
           decryptionKey: opened.decryptionKey,
           written,
         };
       })().then(done, (error) => done({ error: String(error && error.message || error) }));`,
      [PASSWORD],
    );
    assert.equal(outcome.error, undefined);
    assert.deepEqual(outcome.paths, Object.keys(homeFiles).sort());
    assert.ok(outcome.allBytes);
    assert.equal(outcome.written, Object.keys(homeFiles).length);
    for (const [path, bytes] of Object.entries(homeFiles)) {
      assert.deepEqual(readFileSync(join(restoreFolder, path)), bytes, path);
      assert.equal(statSync(join(restoreFolder, path)).mode & 0o777, 0o600, path);
    }

    // The WebKit-made envelope opens outside the page: with the handed-out
    // key, and with the password through Node's own key derivation.
    const envelope = JSON.parse(outcome.envelope);
    const derived = pbkdf2Sync(PASSWORD, Buffer.from(envelope.salt, 'base64'), envelope.iterations, 32, 'sha256');
    assert.equal(derived.toString('base64'), outcome.decryptionKey);
    const sealed = Buffer.from(envelope.ciphertext, 'base64');
    const decipher = createDecipheriv('aes-256-gcm', Buffer.from(outcome.decryptionKey, 'base64'), Buffer.from(envelope.iv, 'base64'));
    decipher.setAuthTag(sealed.subarray(sealed.length - 16));
    const archive = Buffer.concat([decipher.update(sealed.subarray(0, sealed.length - 16)), decipher.final()]);
    const entries = unzipSync(archive);
    for (const [path, bytes] of Object.entries(homeFiles)) assert.deepEqual(Buffer.from(entries[path]), bytes, path);
  });

  test('a restore with an invalid path is refused through the binary bridge', async () => {
    const outcome = await shell.executeAsync(
      `const [done] = arguments;
       window.VantrelSnapshots.desktopRestoreConfigFilesToHome([{ path: '../escape', bytes: new Uint8Array([1]) }], 'en')
         .then((value) => done({ value }), (error) => done({ error: error.message }));`,
    );
    assert.deepEqual(outcome, { error: 'config_path_invalid' });
  });
});
