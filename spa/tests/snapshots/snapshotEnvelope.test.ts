// @vitest-environment node
import { createCipheriv, createDecipheriv, pbkdf2Sync } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { zipSync } from 'fflate';
import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  buildConfigSnapshotArchive,
  bytesToBase64,
  decryptConfigSnapshot,
  encryptConfigSnapshot,
  normalizeConfigPath,
  validateConfigFiles,
  type ConfigFile,
} from '../../src/snapshots';

const text = (value: string) => new TextEncoder().encode(value);
const PASSWORD = 'correct horse battery';
const SALT = Uint8Array.from({ length: 16 }, (_, i) => i + 1);
const IV = Uint8Array.from({ length: 12 }, (_, i) => 0xa0 + i);

const files: ConfigFile[] = [
  { path: '.zshrc', bytes: text('export EDITOR=vim\n') },
  { path: '.config/empty', bytes: new Uint8Array(0) },
  { path: '.ssh/config', bytes: Uint8Array.from([0, 1, 2, 255]) },
];

/** An envelope sealed by Node's own crypto around the given archive. */
function nodeEnvelope(archive: Uint8Array, password = PASSWORD, iterations = 310_000) {
  const key = pbkdf2Sync(password, SALT, iterations, 32, 'sha256');
  const cipher = createCipheriv('aes-256-gcm', key, IV);
  const sealed = Buffer.concat([cipher.update(archive), cipher.final(), cipher.getAuthTag()]);
  return {
    key,
    envelope: JSON.stringify({
      version: 1,
      kdf: 'PBKDF2-SHA-256',
      iterations,
      salt: Buffer.from(SALT).toString('base64'),
      iv: Buffer.from(IV).toString('base64'),
      ciphertext: sealed.toString('base64'),
    }),
  };
}

/** Node's own opening of an envelope with the handed-out key, as an agent would. */
function openWithKey(envelope: string, decryptionKey: string): Buffer {
  const { iv, ciphertext } = JSON.parse(envelope);
  const sealed = Buffer.from(ciphertext, 'base64');
  const decipher = createDecipheriv('aes-256-gcm', Buffer.from(decryptionKey, 'base64'), Buffer.from(iv, 'base64'));
  decipher.setAuthTag(sealed.subarray(sealed.length - 16));
  return Buffer.concat([decipher.update(sealed.subarray(0, sealed.length - 16)), decipher.final()]);
}

function withFixedRandomness() {
  const sources = [SALT, IV];
  vi.spyOn(crypto, 'getRandomValues').mockImplementation(<T extends ArrayBufferView | null>(array: T): T => {
    (array as unknown as Uint8Array).set(sources.shift()!);
    return array;
  });
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-03-01T10:20:30Z'));
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('snapshot envelope', () => {
  it('matches an envelope sealed independently by Node for a fixed password, salt, IV and time', async () => {
    withFixedRandomness();
    const sealed = await encryptConfigSnapshot(files, PASSWORD);
    const expected = nodeEnvelope(buildConfigSnapshotArchive(validateConfigFiles(files)));
    expect(sealed.envelope).toBe(expected.envelope);
    expect(sealed.fileCount).toBe(3);
    expect(sealed.bytes).toBe(new TextEncoder().encode(expected.envelope).byteLength);
    expect(Object.keys(JSON.parse(sealed.envelope))).toEqual(['version', 'kdf', 'iterations', 'salt', 'iv', 'ciphertext']);
  });

  it('opens its own envelope and hands out a key that opens it without the password', async () => {
    const { envelope } = await encryptConfigSnapshot(files, PASSWORD);
    const opened = await decryptConfigSnapshot(envelope, PASSWORD);
    expect(opened.files).toEqual(validateConfigFiles(files));
    const archive = openWithKey(envelope, opened.decryptionKey);
    expect(archive.subarray(0, 4)).toEqual(Buffer.from([0x50, 0x4b, 0x03, 0x04]));
  });

  it('opens an envelope Node sealed around an archive made elsewhere', async () => {
    const archive = zipSync({ 'a.conf': text('A'), 'dir/b.json': text('{}') });
    const opened = await decryptConfigSnapshot(nodeEnvelope(archive, PASSWORD, 100_000).envelope, PASSWORD);
    expect(opened.files.map((file) => file.path)).toEqual(['a.conf', 'dir/b.json']);
  });

  it.each([
    ['iterations 99999', { iterations: 99_999 }],
    ['iterations 2000001', { iterations: 2_000_001 }],
    ['iterations 310000.5', { iterations: 310_000.5 }],
    ['a string version', { version: '1' }],
    ['another kdf', { kdf: 'scrypt' }],
  ])('refuses %s before deriving a key', async (_name, change) => {
    const deriveKey = vi.spyOn(crypto.subtle, 'deriveKey');
    const envelope = JSON.stringify({ ...JSON.parse(nodeEnvelope(new Uint8Array(0), PASSWORD, 100_000).envelope), ...change });
    await expect(decryptConfigSnapshot(envelope, PASSWORD)).rejects.toThrow('config_snapshot_invalid');
    await expect(decryptConfigSnapshot('{not json', PASSWORD)).rejects.toThrow('config_snapshot_invalid');
    expect(deriveKey).not.toHaveBeenCalled();
  });

  it('says the password is incorrect for a wrong password, a changed byte, bad Base64 or a short password', async () => {
    const { envelope } = nodeEnvelope(zipSync({ a: text('A') }), PASSWORD, 100_000);
    const parsed = JSON.parse(envelope);
    const sealed = Buffer.from(parsed.ciphertext, 'base64');
    sealed[sealed.length - 1] ^= 1;
    const cases = [
      [envelope, 'wrong password!'],
      [JSON.stringify({ ...parsed, ciphertext: sealed.toString('base64') }), PASSWORD],
      [JSON.stringify({ ...parsed, salt: '%%%' }), PASSWORD],
      [envelope, 'short'],
    ];
    for (const [value, password] of cases) {
      await expect(decryptConfigSnapshot(value, password)).rejects.toThrow('config_password_incorrect');
    }
  });

  it('refuses to seal with a short password or no files', async () => {
    await expect(encryptConfigSnapshot(files, 'seven77')).rejects.toThrow('config_password_too_short');
    await expect(encryptConfigSnapshot([], PASSWORD)).rejects.toThrow('config_file_count_invalid');
  });
});

describe('snapshot archive', () => {
  it('stores every entry as a private regular file, empty files included', () => {
    const dir = mkdtempSync(join(tmpdir(), 'vantrel-archive-'));
    try {
      const path = join(dir, 'snapshot.zip');
      writeFileSync(path, buildConfigSnapshotArchive(validateConfigFiles(files)));
      const listing = execFileSync('zipinfo', [path], { encoding: 'utf8' });
      const lines = listing.split('\n').filter((line) => line.startsWith('-'));
      expect(lines).toHaveLength(3);
      for (const line of lines) expect(line).toMatch(/^-rw------- .* unx /);
      expect(lines.find((line) => line.endsWith('.config/empty'))).toMatch(/ 0 b[xX-] defN /);
      expect(execFileSync('unzip', ['-p', path, '.ssh/config'])).toEqual(Buffer.from([0, 1, 2, 255]));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  /** The single entry's central and local headers, for tampering. */
  function tamper(archive: Uint8Array, change: (view: DataView, central: number, local: number) => void): Uint8Array {
    const copy = archive.slice();
    const view = new DataView(copy.buffer);
    const central = copy.findIndex((_, i) => i + 4 <= copy.length && view.getUint32(i, true) === 0x02014b50);
    change(view, central, 0);
    return copy;
  }

  it.each([
    ['an understated size', (view: DataView, central: number) => view.setUint32(central + 24, view.getUint32(central + 24, true) - 1, true)],
    ['an overstated size', (view: DataView, central: number) => view.setUint32(central + 24, view.getUint32(central + 24, true) + 1, true)],
    ['a wrong CRC', (view: DataView, central: number) => view.setUint32(central + 16, view.getUint32(central + 16, true) ^ 1, true)],
    ['a size over 128 MiB', (view: DataView, central: number) => view.setUint32(central + 24, 134_217_729, true)],
  ])('refuses an archive with %s inside a valid envelope', async (_name, change) => {
    const archive = tamper(zipSync({ 'a.conf': [text('a'.repeat(1000)), { level: 6 }] }), change);
    await expect(decryptConfigSnapshot(nodeEnvelope(archive, PASSWORD, 100_000).envelope, PASSWORD)).rejects.toThrow(
      'config_snapshot_invalid',
    );
  });

  it('passes the path rules on for entries that break them', async () => {
    const archive = zipSync({ 'a/../b': text('x') });
    await expect(decryptConfigSnapshot(nodeEnvelope(archive, PASSWORD, 100_000).envelope, PASSWORD)).rejects.toThrow(
      'config_path_invalid',
    );
    const empty = zipSync({});
    await expect(decryptConfigSnapshot(nodeEnvelope(empty, PASSWORD, 100_000).envelope, PASSWORD)).rejects.toThrow(
      'config_file_count_invalid',
    );
  });
});

describe('config paths', () => {
  it.each([
    ['./foo/bar', 'foo/bar'],
    ['.//foo', 'foo'],
    ['a\\b', 'a/b'],
    ['.zshrc', '.zshrc'],
    ['x'.repeat(512), 'x'.repeat(512)],
  ])('normalises %s', (input, expected) => {
    expect(normalizeConfigPath(input)).toBe(expected);
  });

  it.each(['', 'foo//bar', '/etc/hosts', 'a:b', 'C:/x', 'a/../b', 'a/./b', 'x'.repeat(513), 'a\0b', 'foo/'])(
    'refuses %j',
    (input) => {
      expect(() => normalizeConfigPath(input)).toThrow('config_path_invalid');
    },
  );

  it('keeps case-different paths apart and refuses exact duplicates', () => {
    expect(validateConfigFiles([{ path: 'Foo', bytes: text('1') }, { path: 'foo', bytes: text('2') }])).toHaveLength(2);
    expect(() => validateConfigFiles([{ path: './foo', bytes: text('1') }, { path: 'foo', bytes: text('2') }])).toThrow(
      'config_path_duplicate',
    );
  });

  it('encodes large inputs to Base64 in slices', () => {
    const big = new Uint8Array(100_000).map((_, i) => i & 0xff);
    expect(bytesToBase64(big)).toBe(Buffer.from(big).toString('base64'));
  });
});
