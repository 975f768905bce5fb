import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { shellUnavailableReason, startShellSession, type ShellSession } from './support/shellDriver';

const unavailable = shellUnavailableReason();
if (unavailable) console.warn(`Skipping the page frame in the shell: ${unavailable}`);

describe.skipIf(unavailable !== null)('page frame in the shell', () => {
  let shell: ShellSession;
  let stop: () => Promise<void>;

  beforeAll(async () => {
    ({ shell, stop } = await startShellSession());
    await shell.waitFor("document.querySelector('#root header button[aria-haspopup=menu]') !== null", 20_000);
  });
  afterAll(() => stop?.());

  it('knows it runs in the shell and starts on the desktop home route', async () => {
    expect(await shell.execute('return location.pathname;')).toBe('/');
    expect(await shell.execute('return document.title;')).toBe('Vantrel — Online Markdown Editor');
    // The desktop home, not the web site's landing page, answers "/".
    expect(await shell.execute("return document.querySelector('.vt-brand-cn') === null;")).toBe(true);
  });

  it('pushes the chosen language to the native menu', async () => {
    await shell.execute(`
      document.querySelector('#root header button[aria-label="Language"]').click();`);
    await shell.waitFor("document.querySelector('[role=menuitemradio][lang=ja]') !== null");
    await shell.execute("document.querySelector('[role=menuitemradio][lang=ja]').click();");
    await shell.waitFor("document.documentElement.lang === 'ja'");
    // The push runs right after the render; give it a moment, then ask once:
    // the menu answers false for the language it already shows.
    await new Promise((settle) => setTimeout(settle, 1000));
    expect(await shell.invoke('desktop_set_menu_locale', { locale: 'ja' })).toEqual({ ok: true, value: false });
    expect(await shell.invoke('desktop_set_menu_locale', { locale: 'fr' })).toEqual({ ok: true, value: true });
  });
});
