import { getServiceOrigin } from '../frame/config';
import { invoke, isDesktopApp } from '../frame/desktop/bridge';

// Web pages of the application that the desktop opens in the system browser
// (the shell's own page has no web origin of its own).

function webOrigin(): string {
  return isDesktopApp() ? getServiceOrigin() : window.location.origin;
}

/** The absolute address of an application path on the application's web origin. */
export function appWebUrl(path: string): string {
  if (!path.startsWith('/') || path.startsWith('//') || path.includes('\\')) {
    throw new Error('Vantrel web path must be an absolute local path');
  }
  const origin = new URL(webOrigin());
  if (origin.protocol !== 'http:' && origin.protocol !== 'https:') throw new Error('Vantrel web origin must use HTTP or HTTPS');
  const target = new URL(path, origin);
  if (target.origin !== origin.origin) throw new Error('Vantrel web path must stay on the configured origin');
  return target.toString();
}

/** Opens an application web page: the system browser from the shell, this tab in a browser. */
export async function openAppWebPage(path: string): Promise<void> {
  const address = appWebUrl(path);
  if (isDesktopApp()) await invoke('plugin:opener|open_url', { url: address });
  else window.location.assign(address);
}
