import { beforeEach, describe, expect, it, vi } from 'vitest';
import { bytesToBase64 } from '../../src/library/localMode/base64';
import {
  constantTimeEqual,
  deriveLocalModeKeys,
  openText,
  sealWithIv,
} from '../../src/library/localMode/envelope';
import {
  configureDesktopLocalMode,
  decryptDesktopLocalValue,
  desktopLocalModeStatus,
  encryptDesktopLocalValue,
  isLocalModeNetworkDisabled,
  leaveDesktopLocalMode,
  lockDesktopLocalMode,
  readLocalModeConfigAtStartup,
  startupLocalModeConfigured,
  unlockDesktopLocalMode,
  verifyDesktopLocalModePassword,
} from '../../src/library/localMode/localMode';
import { desktopCreateDocument, desktopGetDocument, desktopListDocuments } from '../../src/library/offline/store';
import { resolveOfflineAccount } from '../../src/library/offline/account';
import { row, useStore } from './harness';
import type { SqliteTestDatabase } from './sqliteDatabase';

const PASSWORD = 'correct horse battery';
const fixedSalt = () => Uint8Array.from({ length: 16 }, (_, i) => i);
const fixedIv = () => Uint8Array.from({ length: 12 }, (_, i) => 0xa0 + i);

describe('local-mode envelope', () => {
  it('matches the known-answer vector, so the stored format cannot drift', async () => {
    // Computed independently with Node's crypto module (pbkdf2Sync + aes-256-gcm).
    const { key, verifier } = await deriveLocalModeKeys(PASSWORD, fixedSalt(), 310000);
    expect(bytesToBase64(verifier)).toBe('XL3tWyizorfacSPMRIdZ32g2j8BKl0MTdNGeFP6eauo=');
    const sealed = await sealWithIv('Bonjour, école — 日本', key, fixedIv());
    expect(sealed).toBe('vantrel-encrypted-v1:oKGio6Slpqeoqaqr:kRK8m0TJkpUckE3K3pHnZocDyJBDAo8+k7vPFITlD0iYjPE84Yw/llOO');
    expect(await openText(sealed, key)).toBe('Bonjour, école — 日本');
    expect(await sealWithIv('', key, fixedIv())).toBe('vantrel-encrypted-v1:oKGio6Slpqeoqaqr:vgVOyIj1bF7q3TCWohEYOg==');
  });

  it('rejects altered, unprefixed and malformed envelopes with their codes', async () => {
    const { key } = await deriveLocalModeKeys(PASSWORD, fixedSalt(), 100000);
    const sealed = await sealWithIv('secret', key, fixedIv());
    const cipherStart = sealed.lastIndexOf(':') + 1;
    const flipped = sealed[cipherStart] === 'A' ? 'B' : 'A';
    const cases: [string, string][] = [
      [sealed.slice(0, cipherStart) + flipped + sealed.slice(cipherStart + 1), 'local_mode_data_invalid'],
      [sealed.slice('vantrel-encrypted-v1:'.length), 'local_mode_data_not_encrypted'],
      ['plain text', 'local_mode_data_not_encrypted'],
      ['vantrel-encrypted-v1::abcd', 'local_mode_data_invalid'],
      ['vantrel-encrypted-v1:oKGio6Slpqeoqaqr', 'local_mode_data_invalid'],
      ['vantrel-encrypted-v1:oKGio6Slpqeoqaqr:not base64!', 'local_mode_data_invalid'],
    ];
    for (const [value, code] of cases) {
      await expect(openText(value, key), value).rejects.toThrow(code);
    }
    const other = await deriveLocalModeKeys('another password', fixedSalt(), 100000);
    await expect(openText(sealed, other.key)).rejects.toThrow('local_mode_data_invalid');
  });

  it('takes the shell\'s derivation in the shell, with the same key and verifier as WebCrypto\'s', async () => {
    // The shell's own tests hold it to these bytes for the same request.
    const shellAnswer = 'vq6bqsr/LgFmXUVNsGaFoRwK/nUew3sMBVW7w0PdYiqiPI8Aff7BB0OElWBLzB3JgdCr+Zms0IgenIU694Sabw==';
    const requests: unknown[] = [];
    window.__VANTREL_IPC__ = {
      invoke: async (cmd, args) => {
        requests.push({ cmd, args });
        return shellAnswer;
      },
    };
    let inShell;
    try {
      inShell = await deriveLocalModeKeys('benchmark password', fixedSalt(), 310000);
    } finally {
      delete window.__VANTREL_IPC__;
    }
    expect(requests).toEqual([
      { cmd: 'desktop_derive_local_mode_key', args: { request: { password: 'benchmark password', saltBase64: 'AAECAwQFBgcICQoLDA0ODw==', iterations: 310000 } } },
    ]);
    const inBrowser = await deriveLocalModeKeys('benchmark password', fixedSalt(), 310000);
    expect(bytesToBase64(inShell.verifier)).toBe(bytesToBase64(inBrowser.verifier));
    const sealed = await sealWithIv('same key', inShell.key, fixedIv());
    expect(sealed).toBe(await sealWithIv('same key', inBrowser.key, fixedIv()));
  });

  it('compares verifiers by content and length', () => {
    expect(constantTimeEqual(Uint8Array.of(1, 2), Uint8Array.of(1, 2))).toBe(true);
    expect(constantTimeEqual(Uint8Array.of(1, 2), Uint8Array.of(1, 3))).toBe(false);
    expect(constantTimeEqual(Uint8Array.of(1, 2), Uint8Array.of(1, 2, 0))).toBe(false);
  });
});

describe('local mode lifecycle', () => {
  let db: SqliteTestDatabase;
  beforeEach(() => {
    db = useStore();
  });

  it('refuses a 7-character password and accepts 8, leaving the mode unlocked', async () => {
    await expect(configureDesktopLocalMode('1234567')).rejects.toThrow('local_mode_password_too_short');
    expect(row(db, 'SELECT COUNT(*) AS n FROM local_mode_config')).toEqual({ n: 0 });
    await configureDesktopLocalMode('12345678');
    expect(await desktopLocalModeStatus()).toEqual({ configured: true, selected: true, unlocked: true });
    expect(await resolveOfflineAccount()).toBe('local:v1');
  });

  it('refuses a second set-up and keeps the first password', async () => {
    await configureDesktopLocalMode(PASSWORD);
    const first = row(db, 'SELECT * FROM local_mode_config');
    await expect(configureDesktopLocalMode('a different password')).rejects.toThrow('local_mode_already_configured');
    expect(row(db, 'SELECT * FROM local_mode_config')).toEqual(first);
    await expect(verifyDesktopLocalModePassword('a different password')).rejects.toThrow('local_mode_password_invalid');
    await expect(verifyDesktopLocalModePassword(PASSWORD)).resolves.toBeDefined();
  });

  it('locks reads, and keeps the library through leave and re-entry with the same password', async () => {
    await configureDesktopLocalMode(PASSWORD);
    const { document } = await desktopCreateDocument({ title: 'Journal', content: 'Dear diary' });

    lockDesktopLocalMode();
    expect(await desktopLocalModeStatus()).toEqual({ configured: true, selected: true, unlocked: false });
    await expect(desktopGetDocument(document.docId)).rejects.toThrow('local_mode_locked');
    await expect(encryptDesktopLocalValue('x')).rejects.toThrow('local_mode_locked');

    leaveDesktopLocalMode();
    expect(await desktopLocalModeStatus()).toEqual({ configured: true, selected: false, unlocked: false });
    await expect(unlockDesktopLocalMode('wrong password')).rejects.toThrow('local_mode_password_invalid');
    expect(await desktopLocalModeStatus()).toEqual({ configured: true, selected: false, unlocked: false });

    await unlockDesktopLocalMode(PASSWORD);
    expect((await desktopGetDocument(document.docId)).document).toMatchObject({ title: 'Journal', content: 'Dear diary' });
    expect((await desktopListDocuments()).documents.map((d) => d.title)).toEqual(['Journal']);
  });

  it('gives two encryptions of one text different envelopes that both open', async () => {
    await configureDesktopLocalMode(PASSWORD);
    const [a, b] = [await encryptDesktopLocalValue('same'), await encryptDesktopLocalValue('same')];
    expect(a).not.toBe(b);
    expect([await decryptDesktopLocalValue(a), await decryptDesktopLocalValue(b)]).toEqual(['same', 'same']);
  });

  it('gives the read made at start-up, failure included, to the first status only', async () => {
    vi.spyOn(db, 'select').mockRejectedValueOnce(new Error('disk_io'));
    readLocalModeConfigAtStartup();
    await expect(desktopLocalModeStatus()).rejects.toThrow('disk_io');
    expect(await desktopLocalModeStatus()).toEqual({ configured: false, selected: false, unlocked: false });
  });

  it('tells what the read made at start-up found once it has answered, until a status takes it', async () => {
    await configureDesktopLocalMode(PASSWORD);
    leaveDesktopLocalMode();
    readLocalModeConfigAtStartup();
    expect(startupLocalModeConfigured()).toBeNull();
    await vi.waitFor(() => expect(startupLocalModeConfigured()).toBe(true));
    await desktopLocalModeStatus();
    expect(startupLocalModeConfigured()).toBeNull();
  });

  it('answers a status after a set-up with the set-up, not the read made at start-up', async () => {
    readLocalModeConfigAtStartup();
    await configureDesktopLocalMode(PASSWORD);
    expect(await desktopLocalModeStatus()).toEqual({ configured: true, selected: true, unlocked: true });
  });

  it('unlocks with the configuration the status read, reading nothing more before the key', async () => {
    await configureDesktopLocalMode(PASSWORD);
    leaveDesktopLocalMode();
    readLocalModeConfigAtStartup();
    await desktopLocalModeStatus();
    const select = vi.spyOn(db, 'select');
    await expect(unlockDesktopLocalMode('wrong password')).rejects.toThrow('local_mode_password_invalid');
    await unlockDesktopLocalMode(PASSWORD);
    expect(select).not.toHaveBeenCalled();
  });

  it('answers unlock without a configuration with local_mode_not_configured', async () => {
    await expect(unlockDesktopLocalMode(PASSWORD)).rejects.toThrow('local_mode_not_configured');
  });

  it('recognises the network-disabled failure as an error or a string', () => {
    expect(isLocalModeNetworkDisabled(new Error('local_mode_network_disabled'))).toBe(true);
    expect(isLocalModeNetworkDisabled('local_mode_network_disabled')).toBe(true);
    expect(isLocalModeNetworkDisabled(new Error('network_error'))).toBe(false);
    expect(isLocalModeNetworkDisabled(undefined)).toBe(false);
  });
});
