// Random values of the browser sign-in and the refresh protocol, as base64url
// text without padding.

export function base64Url(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export function randomBase64Url(byteCount: number): string {
  return base64Url(crypto.getRandomValues(new Uint8Array(byteCount)));
}

/** 43 characters: the sign-in state and the refresh request id. */
export const newStateValue = () => randomBase64Url(32);
/** 64 characters. */
export const newCodeVerifier = () => randomBase64Url(48);
export const newRefreshRequestId = () => randomBase64Url(32);

/** PKCE S256: base64url of the SHA-256 digest of the verifier. */
export async function codeChallengeFor(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return base64Url(new Uint8Array(digest));
}
