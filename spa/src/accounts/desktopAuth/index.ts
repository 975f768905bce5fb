// The desktop sign-in (namespace `desktopAuth`), loaded on demand in the shell.
export {
  beginDesktopAuthorization,
  cancelDesktopAuthorization,
  completeDesktopAuthorization,
  DESKTOP_AUTH_ERROR_EVENT,
  DESKTOP_AUTH_STALE_EVENT,
  DESKTOP_AUTHENTICATED_EVENT,
  initializeDesktopAuth,
} from './authorization';
export { clearDesktopSession, getCachedDesktopUser, getStoredDesktopSession, updateCachedDesktopUser } from './credentialStore';
export { DesktopAccountMismatchError, DesktopCredentialStoreError, DesktopSessionChangedError } from './errors';
export { desktopNativeFetch } from './nativeFetch';
export { refreshDesktopSession } from './refresh';
export { isAuthFailureStatus, isSameOrigin, safeRedirectTarget } from './urls';
