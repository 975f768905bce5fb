import { afterEach, describe, expect, it } from 'vitest';
import { appWebUrl, openAppWebPage } from '../../src/accounts/externalNavigation';
import { installFakeShell } from './fakeShellSession';

afterEach(() => {
  delete window.__VANTREL_SERVICE_ORIGIN__;
});

describe('appWebUrl', () => {
  it('puts an application path on the service origin in the shell, and opens it in the browser', async () => {
    const shell = installFakeShell();
    window.__VANTREL_SERVICE_ORIGIN__ = 'https://vantrel.example';
    try {
      expect(appWebUrl('/share/abc?x=1#top')).toBe('https://vantrel.example/share/abc?x=1#top');
      // The address parser drops tabs, which turns this into "//evil.example".
      expect(() => appWebUrl('/\t/evil.example')).toThrow('Vantrel web path must stay on the configured origin');
      await openAppWebPage('/settings');
      expect(shell.opened).toEqual(['https://vantrel.example/settings']);
    } finally {
      shell.uninstall();
    }
  });

  it.each([
    ['relative', 'settings', 'Vantrel web path must be an absolute local path'],
    ['protocol-relative', '//evil.example/x', 'Vantrel web path must be an absolute local path'],
    ['backslash', '/\\evil.example', 'Vantrel web path must be an absolute local path'],
  ])('refuses a %s path', (_kind, path, message) => {
    expect(() => appWebUrl(path)).toThrow(message);
  });

  it('refuses an origin that is not HTTP or HTTPS', () => {
    const shell = installFakeShell();
    window.__VANTREL_SERVICE_ORIGIN__ = 'ftp://vantrel.example';
    try {
      expect(() => appWebUrl('/settings')).toThrow('Vantrel web origin must use HTTP or HTTPS');
    } finally {
      shell.uninstall();
    }
  });
});
