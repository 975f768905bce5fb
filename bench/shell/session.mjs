// The desktop session through the real shell, against the stand-in service,
// timed inside the page:
//   - desktop_session_get over the bridge with the file secret store
//     (bar: median under 5 ms);
//   - desktopFetch against desktopNativeFetch for the same small request
//     (bar: ratio of medians under 1.2);
//   - 50 requests meeting one expired token (bar: under 2x one request plus
//     one refresh).
//
//   xvfb-run -a dbus-run-session -- node bench/shell/session.mjs

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { desktopSession, startDevService } from '../../shell/e2e/devservice.mjs';
import { makeProfile, startShell } from '../../shell/e2e/webdriver.mjs';
import { median } from './common.mjs';

const service = await startDevService();
const profile = makeProfile();
profile.env.VANTREL_SERVICE_ORIGIN = service.url;
const session = await desktopSession(service, 'bench');
mkdirSync(profile.env.VANTREL_SECRET_STORE_DIR, { recursive: true, mode: 0o700 });
writeFileSync(join(profile.env.VANTREL_SECRET_STORE_DIR, 'session'), JSON.stringify(session), { mode: 0o600 });

const shell = await startShell({ profile, timeouts: { script: 120000 } });
const report = (label, value, unit, bar, met) => console.log(`${label}: ${value.toFixed(2)} ${unit}   bar: ${bar}   ${met ? 'MET' : 'NOT MET'}`);
try {
  await shell.waitFor('typeof window.__VANTREL_TEST_DESKTOP_FETCH__ === "function"');

  const gets = await shell.executeAsync(
    `const done = arguments[0];
     (async () => {
       const means = [];
       for (let b = 0; b < 40; b++) {
         const start = performance.now();
         for (let i = 0; i < 10; i++) await window.__VANTREL_IPC__.invoke('desktop_session_get');
         means.push((performance.now() - start) / 10);
       }
       done(means);
     })().catch((e) => done(String(e)));`,
  );
  if (!Array.isArray(gets)) throw new Error(gets);
  const get = median(gets);
  report('desktop_session_get through the bridge (file backend), median of 40 batches of 10', get, 'ms', 'under 5 ms', get < 5);

  // The page's clock is coarse (1 ms): requests are timed in batches of 10,
  // alternating between the two fetches so that machine load hits both alike.
  const fetches = await shell.executeAsync(
    `const [accessToken, done] = arguments;
     (async () => {
       const { desktopFetch, desktopNativeFetch } = await window.__VANTREL_TEST_DESKTOP_FETCH__();
       const headers = { Authorization: 'Bearer ' + accessToken };
       const batch = async (send) => {
         const start = performance.now();
         for (let i = 0; i < 10; i++) await (await send()).text();
         return (performance.now() - start) / 10;
       };
       const authorized = [], native = [];
       for (let round = 0; round < 30; round++) {
         native.push(await batch(() => desktopNativeFetch('/api/auth/session', { headers })));
         authorized.push(await batch(() => desktopFetch('/api/auth/session')));
       }
       const start = performance.now();
       await Promise.all(Array.from({ length: 50 }, async () => (await desktopNativeFetch('/api/auth/session', { headers })).text()));
       done({ authorized, native, parallelNative: performance.now() - start });
     })().catch((e) => done(String(e)));`,
    [session.accessToken],
  );
  if (typeof fetches === 'string') throw new Error(fetches);
  const ratio = median(fetches.authorized) / median(fetches.native);
  console.log(`desktopFetch ${median(fetches.authorized).toFixed(2)} ms, desktopNativeFetch ${median(fetches.native).toFixed(2)} ms (medians of 30 batches of 10)`);
  report('desktopFetch against desktopNativeFetch, ratio', ratio, 'x', 'under 1.2', ratio < 1.2);
  console.log(`for scale: 50 desktopNativeFetch requests at once, no token expired: ${fetches.parallelNative.toFixed(2)} ms`);

  const rounds = [];
  for (let round = 0; round < 5; round++) {
    service.desktop.expireAccessTokens();
    const refreshTime = await shell.executeAsync(
      `const done = arguments[0];
       (async () => {
         const { refreshDesktopSession } = await window.__VANTREL_TEST_DESKTOP_FETCH__();
         const start = performance.now();
         await refreshDesktopSession();
         done(performance.now() - start);
       })().catch((e) => done(String(e)));`,
    );
    service.desktop.expireAccessTokens();
    const burst = await shell.executeAsync(
      `const done = arguments[0];
       (async () => {
         const { desktopFetch } = await window.__VANTREL_TEST_DESKTOP_FETCH__();
         const start = performance.now();
         const answers = await Promise.all(Array.from({ length: 50 }, () => desktopFetch('/api/auth/session')));
         const failed = answers.filter((answer) => answer.status !== 200).length;
         done({ time: performance.now() - start, failed });
       })().catch((e) => done(String(e)));`,
    );
    if (typeof refreshTime !== 'number' || typeof burst !== 'object') throw new Error(String(refreshTime ?? burst));
    if (burst.failed) throw new Error(`${burst.failed} of 50 requests failed`);
    rounds.push({ refresh: refreshTime, burst: burst.time });
  }
  const oneRequest = median(fetches.authorized);
  const refresh = median(rounds.map((round) => round.refresh));
  const burst = median(rounds.map((round) => round.burst));
  const budget = 2 * (oneRequest + refresh);
  console.log(`one request ${oneRequest.toFixed(2)} ms, one refresh ${refresh.toFixed(2)} ms, 50 requests meeting an expired token ${burst.toFixed(2)} ms (medians of 5)`);
  report('50 requests meeting one expired token against one request plus a refresh', burst / (oneRequest + refresh), 'x', 'under 2x', burst < budget);
  // The same bar read per burst: the 50 requests without an expired token, plus the refresh.
  const burstBudget = fetches.parallelNative + refresh;
  report('50 requests meeting one expired token against the same 50 unexpired plus a refresh', burst / burstBudget, 'x', 'under 2x', burst < 2 * burstBudget);
  const refreshRequests = service.desktop.tokenRequests.filter((request) => request.grantType === 'refresh_token').length;
  console.log(`token refresh requests at the service: ${refreshRequests} for ${rounds.length * 2} expiries`);
} finally {
  await shell.close();
  await service.close();
}
