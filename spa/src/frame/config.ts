// Build settings of the page. In the shell the service origin is the shell's
// own (it also scopes the shell's HTTP client and policy), given to the page at
// start. In a browser it is set per build through the environment
// (VITE_VANTREL_SERVICE_ORIGIN); the web site is served by the service itself,
// so without the setting the page's own origin is the service.

declare global {
  interface Window {
    __VANTREL_SERVICE_ORIGIN__?: string;
  }
}

export function getServiceOrigin(): string {
  const shellOrigin = typeof window === 'undefined' ? undefined : window.__VANTREL_SERVICE_ORIGIN__;
  if (shellOrigin) return shellOrigin;
  const configured = (import.meta.env.VITE_VANTREL_SERVICE_ORIGIN as string | undefined)?.trim();
  if (configured) return configured.replace(/\/+$/, '');
  return typeof window === 'undefined' ? '' : window.location.origin;
}

export function serviceUrl(path: string): string {
  return new URL(path, `${getServiceOrigin()}/`).toString();
}

export function getDeepLinkProtocol(): string {
  return 'vantrel:';
}

export function getDesktopClientId(): string {
  return 'vantrel-desktop';
}

declare global {
  interface Window {
    __VANTREL_IMAGE_HOST_ORIGIN__?: string;
  }
}

/** Origin of hosted image addresses (a setting of the service); the service's own origin unless configured. */
export function getImageHostOrigin(): string {
  const shellOrigin = typeof window === 'undefined' ? undefined : window.__VANTREL_IMAGE_HOST_ORIGIN__;
  if (shellOrigin) return shellOrigin;
  const configured = (import.meta.env.VITE_VANTREL_IMAGE_HOST_ORIGIN as string | undefined)?.trim();
  return configured ? configured.replace(/\/+$/, '') : getServiceOrigin();
}
