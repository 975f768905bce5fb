// The stand-in service for shell end-to-end tests, compiled from its sources
// once per run and started in this process on a loopback port, so tests can
// use its test controls directly.

import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const devserviceDir = resolve(dirname(fileURLToPath(import.meta.url)), '../../devservice');
let compiled = false;

export async function startDevService() {
  if (!compiled) {
    const build = spawnSync('npx', ['tsc', '-p', '.'], { cwd: devserviceDir, stdio: 'inherit' });
    if (build.status !== 0) throw new Error('the stand-in service did not compile');
    compiled = true;
  }
  const { startDevService: start } = await import(pathToFileURL(join(devserviceDir, 'dist/src/server.js')).href);
  return start();
}

/** A browser user of the service: a web session cookie for `username`, created if needed. */
export function browserCookie(service, username) {
  const user =
    service.store.findUserByLogin(username) ??
    service.store.createUser({ username, email: `${username}@example.test`, password: 'correct horse' });
  return `vantrel_session=${service.store.createSession(user.id)}`;
}

/** The consent the browser gives on the service's page: answers the deep link it is sent to. */
export async function consent(service, username, authorizeUrl) {
  const query = new URL(authorizeUrl).searchParams;
  const response = await fetch(`${service.url}/desktop/authorize`, {
    method: 'POST',
    headers: { Cookie: browserCookie(service, username), 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ clientId: query.get('client_id'), codeChallenge: query.get('code_challenge'), state: query.get('state') }).toString(),
    redirect: 'manual',
  });
  if (response.status !== 303) throw new Error(`consent answered ${response.status}`);
  return response.headers.get('location');
}

/** A signed-in desktop session for `username`, as the page would store it. */
export async function desktopSession(service, username) {
  const verifier = 'e2e-verifier-'.padEnd(64, 'x');
  const challenge = createHash('sha256').update(verifier).digest('base64url');
  const link = await consent(service, username, `${service.url}/desktop/authorize?client_id=vantrel-desktop&code_challenge=${challenge}&state=e2e`);
  const response = await fetch(`${service.url}/api/auth/desktop/token`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ grantType: 'authorization_code', clientId: 'vantrel-desktop', code: new URL(link).searchParams.get('code'), codeVerifier: verifier }),
  });
  const { accessToken, refreshToken, user } = await response.json();
  return { accessToken, refreshToken, accountId: user.authUserId, userJson: JSON.stringify(user) };
}
