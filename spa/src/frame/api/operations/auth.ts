import { isDesktopApp } from '../../desktop/bridge';
import { apiJson, jsonRequest, SESSION_PATH } from '../apiJson';

// Sign-in, account and settings calls. In the shell the session, sign-out and
// account deletion get the desktop session handling on top of these requests.

const loadDesktopSession = () => import('../../../accounts/desktopSession');

export interface SessionUser {
  id: number;
  authUserId: string;
  email: string;
  username: string;
  nickname: string;
  avatarUrl: string;
  createdAt: string;
  isVerified: boolean;
  isAdmin: boolean;
  hasPassword: boolean;
  isLocalMode?: boolean;
}

export interface SessionAnswer {
  user: SessionUser | null;
}

export interface VerificationCodeAnswer {
  retryAfterSeconds?: number;
  devCode?: string;
}

export async function getSession(signal?: AbortSignal): Promise<SessionAnswer> {
  if (isDesktopApp()) return (await loadDesktopSession()).getDesktopSession(signal);
  return apiJson(SESSION_PATH, signal ? { signal } : {});
}

export function login(input: { username: string; password: string }): Promise<SessionAnswer> {
  return apiJson('/api/auth/login', jsonRequest('POST', input));
}

export async function logout(): Promise<unknown> {
  if (isDesktopApp()) return (await loadDesktopSession()).logoutDesktop();
  return apiJson('/api/auth/logout', { method: 'POST' });
}

export function register(input: { username: string; email: string; password: string; verificationCode: string }): Promise<SessionAnswer> {
  return apiJson('/api/auth/register', jsonRequest('POST', input));
}

export function verifyEmail(input: { email: string; password: string; verificationCode: string }): Promise<SessionAnswer> {
  return apiJson('/api/auth/verify-email', jsonRequest('POST', input));
}

export function sendVerificationCode(input: { email: string; locale: string; turnstileToken: string }): Promise<VerificationCodeAnswer> {
  return apiJson('/api/auth/verification-code', jsonRequest('POST', input));
}

export function sendPasswordResetCode(input: { email: string; locale: string; turnstileToken: string }): Promise<VerificationCodeAnswer> {
  return apiJson('/api/auth/password-reset-code', jsonRequest('POST', input));
}

export function resetPassword(input: { email: string; verificationCode: string; newPassword: string }): Promise<unknown> {
  return apiJson('/api/auth/password-reset', jsonRequest('POST', input));
}

export function fetchTurnstileConfig(): Promise<{ required: boolean; siteKey: string }> {
  return apiJson('/api/auth/turnstile');
}

export function authorizeDesktop(input: { clientId: string; codeChallenge: string; state: string }): Promise<{ redirectUri: string }> {
  return apiJson('/api/auth/desktop/authorize', jsonRequest('POST', input));
}

export function changePassword(input: { currentPassword: string; newPassword: string }): Promise<unknown> {
  return apiJson('/api/auth/password', jsonRequest('POST', input));
}

export function invalidateOtherSessions(): Promise<unknown> {
  return apiJson('/api/auth/sessions/invalidate', { method: 'POST' });
}

/** In the shell the answer also tells whether the local clean-up failed (`localCleanupFailed`). */
export async function deleteAccount(input: { confirmation: string }): Promise<Record<string, unknown>> {
  if (isDesktopApp()) return (await loadDesktopSession()).deleteDesktopAccount(input);
  return { ...(await apiJson<Record<string, unknown>>('/api/account', jsonRequest('DELETE', input))), localCleanupFailed: false };
}

export interface DocumentHistorySettings {
  enabled: boolean;
  perDocumentMax: number;
  mcpEnabled: boolean;
}

export function getDocumentHistorySettings(): Promise<{ settings: DocumentHistorySettings }> {
  return apiJson('/api/settings/document-history');
}

export function updateDocumentHistorySettings(settings: DocumentHistorySettings): Promise<{ settings: DocumentHistorySettings }> {
  return apiJson('/api/settings/document-history', jsonRequest('PUT', settings));
}
