// Build settings of the page. The service origin is set per build through the
// environment (VITE_VANTREL_SERVICE_ORIGIN); the web site is served by the
// service itself, so without the setting the page's own origin is the service.

export function getServiceOrigin(): string {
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
