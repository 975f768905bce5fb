import { beforeEach, describe, expect, it } from 'vitest';
import { LOCAL_LIBRARY_USER } from '../../src/accounts/desktopSession';
import { DesktopCredentialStoreError } from '../../src/accounts/desktopAuth/errors';
import { ApiError } from '../../src/frame/api/apiError';
import { deleteAccount, getSession, logout } from '../../src/frame/api/operations/auth';
import { configureDesktopLocalMode, lockDesktopLocalMode } from '../../src/library/localMode/localMode';
import { seedDocument } from '../library/fixtures';
import { rows, useStore } from '../library/harness';
import type { SqliteTestDatabase } from '../library/sqliteDatabase';
import type { FakeShell } from './fakeShellSession';
import { useServiceAndShell, type ServiceFixture } from './serviceFixture';

const context = useServiceAndShell();
let fixture: ServiceFixture;
let shell: FakeShell;
let db: SqliteTestDatabase;
beforeEach(() => {
  ({ fixture, shell } = context);
  db = useStore();
});

const serviceDown = () => {
  window.__VANTREL_SERVICE_ORIGIN__ = 'http://127.0.0.1:9';
};
const accountsWithRows = () => rows<{ account_id: string }>(db, 'SELECT DISTINCT account_id FROM offline_documents ORDER BY account_id').map((row) => row.account_id);

describe('session query in the shell', () => {
  it('asks the service and keeps its user as the cached one', async () => {
    const session = await fixture.signIn('ada');
    shell.credentials.session = { ...session, userJson: JSON.stringify({ ...JSON.parse(session.userJson), nickname: 'stale' }) };
    const answer = await getSession();
    expect(answer.user?.username).toBe('ada');
    expect(JSON.parse(shell.credentials.session.userJson)).toEqual(answer.user);
  });

  it('answers the cached user when the service cannot be reached, and no user without a session', async () => {
    await expect(getSession()).resolves.toEqual({ user: null });
    const session = await fixture.signIn('ada');
    shell.credentials.session = session;
    serviceDown();
    await expect(getSession()).resolves.toEqual({ user: JSON.parse(session.userJson) });
  });

  it('passes on a refused session and a credential store failure', async () => {
    const session = await fixture.signIn('ada');
    shell.credentials.session = session;
    fixture.service.desktop.revoke(session.accessToken);
    await expect(getSession()).rejects.toMatchObject({ status: 401, code: 'unauthorized' } satisfies Partial<ApiError>);
    shell.failCredentialStore();
    await expect(getSession()).rejects.toBeInstanceOf(DesktopCredentialStoreError);
  });

  it('answers the local library user while local mode is unlocked, and nobody while it is locked', async () => {
    await configureDesktopLocalMode('eight888');
    await expect(getSession()).resolves.toEqual({ user: LOCAL_LIBRARY_USER });
    lockDesktopLocalMode();
    await expect(getSession()).resolves.toEqual({ user: null });
    expect(shell.httpCalls).toEqual([]);
  });
});

describe('sign-out and account deletion in the shell', () => {
  it('sign-out with the service down still removes the account rows and the session, and keeps the local library', async () => {
    const session = await fixture.signIn('ada');
    shell.credentials.session = session;
    seedDocument(db, { id: 'd1', account: session.accountId });
    seedDocument(db, { id: 'd2', account: 'local:v1' });
    seedDocument(db, { id: 'd3', account: 'someone-else' });
    serviceDown();
    await expect(logout()).resolves.toEqual({ success: true });
    expect(shell.credentials.session).toBeNull();
    expect(accountsWithRows()).toEqual(['local:v1', 'someone-else']);
  });

  it('sign-out revokes the tokens at the service', async () => {
    const session = await fixture.signIn('ada');
    shell.credentials.session = session;
    await logout();
    expect(fixture.service.desktop.userForAccessToken(session.accessToken)).toBeUndefined();
  });

  it('account deletion whose row deletion fails still clears the session and says so', async () => {
    const session = await fixture.signIn('bob');
    shell.credentials.session = session;
    seedDocument(db, { id: 'd1', account: session.accountId });
    db.raw.exec('DROP TABLE offline_images');
    await expect(deleteAccount({ confirmation: 'bob@example.test' })).resolves.toEqual({ success: true, localCleanupFailed: true });
    expect(shell.credentials.session).toBeNull();
  });
});
