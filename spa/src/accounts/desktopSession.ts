import { ApiError } from '../frame/api/apiError';
import { apiJson, jsonRequest, SESSION_PATH } from '../frame/api/apiJson';
import type { SessionAnswer, SessionUser } from '../frame/api/operations/auth';
import { DESKTOP_LOCAL_ACCOUNT_ID, isDesktopLocalModeSelected, isDesktopLocalModeUnlocked } from '../library/localMode/localMode';
import { clearDesktopOfflineAccount } from '../library/sync/engine';
import { clearDesktopSession, getCachedDesktopUser, getStoredDesktopSession, updateCachedDesktopUser } from './desktopAuth/credentialStore';
import { DesktopAccountMismatchError, DesktopCredentialStoreError } from './desktopAuth/errors';
import { isAuthFailureStatus } from './desktopAuth/urls';

// The shell's versions of the session query, sign-out and account deletion:
// the session lives in the system credential store and the account's offline
// rows go with it.

export const LOCAL_LIBRARY_USER: SessionUser = {
  id: 0,
  authUserId: DESKTOP_LOCAL_ACCOUNT_ID,
  email: '',
  username: '',
  nickname: 'Local',
  avatarUrl: '',
  createdAt: '',
  isVerified: false,
  isAdmin: false,
  hasPassword: true,
  isLocalMode: true,
};

const SIGNED_OUT_CODES = new Set(['unauthorized', 'session_expired', 'desktop_token_invalid']);

function endsTheSession(failure: unknown): boolean {
  if (failure instanceof DesktopCredentialStoreError || failure instanceof DesktopAccountMismatchError) return true;
  return failure instanceof ApiError && isAuthFailureStatus(failure.status) && SIGNED_OUT_CODES.has(failure.code ?? '');
}

export async function getDesktopSession(signal?: AbortSignal): Promise<SessionAnswer> {
  if (isDesktopLocalModeSelected()) return { user: isDesktopLocalModeUnlocked() ? LOCAL_LIBRARY_USER : null };
  if (!(await getStoredDesktopSession())) return { user: null };
  try {
    const answer = await apiJson<SessionAnswer>(SESSION_PATH, signal ? { signal } : {});
    if (!answer?.user) throw new Error('desktop_session_without_user');
    await updateCachedDesktopUser(answer.user);
    return answer;
  } catch (failure) {
    if (endsTheSession(failure)) throw failure;
    // Offline or the service is down: keep working with the last known user.
    return { user: await getCachedDesktopUser() };
  }
}

async function readStoredAccount(): Promise<string | null> {
  try {
    return (await getStoredDesktopSession())?.accountId ?? null;
  } catch {
    return null;
  }
}

export async function logoutDesktop(): Promise<{ success: true }> {
  const accountId = await readStoredAccount();
  try {
    await apiJson('/api/auth/desktop/revoke', { method: 'POST' });
  } catch {
    // Signing out must work offline too; the tokens are forgotten below.
  }
  try {
    if (accountId) await clearDesktopOfflineAccount(accountId);
  } finally {
    await clearDesktopSession();
  }
  return { success: true };
}

export async function deleteDesktopAccount(input: { confirmation: string }): Promise<Record<string, unknown>> {
  const accountId = await readStoredAccount();
  const answer = await apiJson<Record<string, unknown> | null>('/api/account', jsonRequest('DELETE', input));
  let localCleanupFailed = false;
  try {
    if (accountId) await clearDesktopOfflineAccount(accountId);
  } catch {
    localCleanupFailed = true;
  }
  try {
    await clearDesktopSession();
  } catch {
    localCleanupFailed = true;
  }
  return { ...(answer ?? {}), localCleanupFailed };
}
