// The page's library, synchronisation and image upload driven from a test or
// benchmark through the development builds' automation hook, in a shell
// signed in to the stand-in service.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { desktopSession } from './devservice.mjs';
import { giveOwnRuntimeDir, makeProfile, startShell } from './webdriver.mjs';

/** Runs `body` in the page with the library modules as `lib`; answers its value or throws its failure. */
export async function inLibrary(shell, body, args = []) {
  const answer = await shell.executeAsync(
    `const done = arguments[arguments.length - 1];
     const args = Array.from(arguments).slice(0, -1);
     window.__VANTREL_TEST_LIBRARY__()
       .then((lib) => (async (lib, ...args) => { ${body} })(lib, ...args))
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error && (error.code || error.message) || error) }));`,
    args,
  );
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

/** A profile signed in to the service as `username`, as the shell stores a session. */
export async function signedInProfile(service, username) {
  const profile = makeProfile();
  profile.env.VANTREL_SERVICE_ORIGIN = service.url;
  giveOwnRuntimeDir(profile);
  mkdirSync(profile.env.VANTREL_SECRET_STORE_DIR, { recursive: true, mode: 0o700 });
  const session = await desktopSession(service, username);
  writeFileSync(join(profile.env.VANTREL_SECRET_STORE_DIR, 'session'), JSON.stringify(session), { mode: 0o600 });
  return { profile, accountId: session.accountId };
}

export async function startSignedIn(profile) {
  const shell = await startShell({ profile, timeouts: { script: 120000 } });
  await shell.waitFor('typeof window.__VANTREL_TEST_LIBRARY__ === "function"', 15000);
  return shell;
}

/** Creates `count` documents in one page task; answers their ids and contents. */
export function createDocuments(shell, count, prefix) {
  return inLibrary(
    shell,
    `const [count, prefix] = args; const made = [];
     for (let i = 0; i < count; i++) {
       const { document } = await lib.store.desktopCreateDocument({ title: prefix + ' ' + i, content: prefix + ' body ' + i });
       made.push([document.docId, document.content]);
     }
     return made;`,
    [count, prefix],
  );
}

export const forcedSync = (shell) => inLibrary(shell, 'return lib.sync.syncDesktopNow({ force: true });');
