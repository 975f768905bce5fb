import { invoke, isDesktopApp } from '../../frame/desktop/bridge';
import { codedError } from '../offline/errors';
import { base64ToBytes, bytesToBase64 } from './base64';

export const LOCAL_MODE_ENVELOPE_PREFIX = 'vantrel-encrypted-v1:';
export const LOCAL_MODE_ITERATIONS = 310000;
const IV_BYTES = 12;

export interface LocalModeKeys {
  key: CryptoKey;
  verifier: Uint8Array;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: true });

/**
 * The 64 bytes of PBKDF2-SHA-256. The shell derives them natively, the two 32-byte blocks side
 * by side, in about half the time the web engine's single call takes; its tests hold the bytes
 * equal to WebCrypto's.
 */
async function derivePasswordBits(password: string, salt: Uint8Array<ArrayBuffer>, iterations: number): Promise<Uint8Array<ArrayBuffer>> {
  if (isDesktopApp()) {
    const request = { password, saltBase64: bytesToBase64(salt), iterations };
    return base64ToBytes(await invoke<string>('desktop_derive_local_mode_key', { request }));
  }
  const material = await crypto.subtle.importKey('raw', encoder.encode(password), 'PBKDF2', false, ['deriveBits']);
  return new Uint8Array(await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, material, 512));
}

/** PBKDF2-SHA-256 to 64 bytes: the first half is the AES-256-GCM key, the second the stored verifier. */
export async function deriveLocalModeKeys(password: string, salt: Uint8Array<ArrayBuffer>, iterations: number): Promise<LocalModeKeys> {
  const bits = await derivePasswordBits(password, salt, iterations);
  const keyBytes = bits.slice(0, 32);
  try {
    const key = await crypto.subtle.importKey('raw', keyBytes, { name: 'AES-GCM' }, false, ['encrypt', 'decrypt']);
    return { key, verifier: bits.slice(32, 64) };
  } finally {
    keyBytes.fill(0);
    bits.fill(0);
  }
}

/** Lengths may leak; contents may not. */
export function constantTimeEqual(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let difference = 0;
  for (let i = 0; i < a.length; i += 1) difference |= a[i] ^ b[i];
  return difference === 0;
}

export async function sealWithIv(text: string, key: CryptoKey, iv: Uint8Array<ArrayBuffer>): Promise<string> {
  const cipher = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, encoder.encode(text)));
  return `${LOCAL_MODE_ENVELOPE_PREFIX}${bytesToBase64(iv)}:${bytesToBase64(cipher)}`;
}

export function sealText(text: string, key: CryptoKey): Promise<string> {
  return sealWithIv(text, key, crypto.getRandomValues(new Uint8Array(IV_BYTES)));
}

export async function openText(value: string, key: CryptoKey): Promise<string> {
  if (!value.startsWith(LOCAL_MODE_ENVELOPE_PREFIX)) throw codedError('local_mode_data_not_encrypted');
  const rest = value.slice(LOCAL_MODE_ENVELOPE_PREFIX.length);
  const separator = rest.indexOf(':');
  if (separator < 1) throw codedError('local_mode_data_invalid');
  try {
    const iv = base64ToBytes(rest.slice(0, separator));
    const cipher = base64ToBytes(rest.slice(separator + 1));
    const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv }, key, cipher);
    return decoder.decode(plain);
  } catch {
    throw codedError('local_mode_data_invalid');
  }
}
