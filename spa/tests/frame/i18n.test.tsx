import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { detectLocale } from '../../src/frame/i18n/detectLocale';
import { formatMessage } from '../../src/frame/i18n/formatMessage';
import { I18nProvider, useI18n } from '../../src/frame/i18n/I18nProvider';

function setAddress(search: string) {
  window.history.replaceState(null, '', `/docs${search}`);
}

function setBrowserLanguage(language: string) {
  vi.spyOn(window.navigator, 'language', 'get').mockReturnValue(language);
}

beforeEach(() => {
  window.localStorage.clear();
  setAddress('');
});
afterEach(() => vi.restoreAllMocks());

describe('detectLocale', () => {
  it.each([
    ['?lang=fr', 'ja', 'en-US', 'fr'],
    ['?lang=de', 'ja', 'en-US', 'ja'],
    ['', 'xx', 'zh-TW', 'zh'],
    ['', null, 'fr-CA', 'fr'],
    ['', null, 'JA', 'ja'],
    ['', null, 'de-DE', 'en'],
  ])('address %j, stored %j, browser %j gives %s', (search, stored, browser, expected) => {
    setAddress(search);
    if (stored) window.localStorage.setItem('vantrel-locale', stored);
    setBrowserLanguage(browser);
    expect(detectLocale()).toBe(expected);
  });

  it('treats unreadable storage as nothing stored', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    setBrowserLanguage('ja-JP');
    expect(detectLocale()).toBe('ja');
  });
});

describe('formatMessage', () => {
  it.each([
    ['{count} Stars', { count: 0 }, '0 Stars'],
    ['{count} Stars', {}, '{count} Stars'],
    ['{a}{a} {b_2}', { a: '', b_2: 'x' }, ' x'],
    ['{not closed', { not: 1 }, '{not closed'],
    ['<b>{title}</b>', { title: '<img src=x>' }, '<b><img src=x></b>'],
    ['{toString}', {}, '{toString}'],
  ])('%j with %j gives %j', (text, values, expected) => {
    expect(formatMessage(text, values)).toBe(expected);
  });
});

function LocaleProbe() {
  const { locale, setLocale, t } = useI18n();
  return (
    <button type="button" onClick={() => setLocale('ja')}>
      {locale}:{t.notFound.title}
    </button>
  );
}

describe('I18nProvider', () => {
  it('starts from the address without storing it, and stores an explicit choice', async () => {
    setAddress('?lang=zh');
    const sync = vi.fn(async () => true);
    render(
      <I18nProvider syncMenuLocale={sync}>
        <LocaleProbe />
      </I18nProvider>,
    );
    expect(screen.getByRole('button').textContent).toBe('zh:页面不存在');
    expect(document.documentElement.lang).toBe('zh-CN');
    expect(window.localStorage.getItem('vantrel-locale')).toBeNull();
    await act(async () => screen.getByRole('button').click());
    expect(screen.getByRole('button').textContent).toBe('ja:ページが見つかりません');
    expect(window.localStorage.getItem('vantrel-locale')).toBe('ja');
    expect(document.documentElement.lang).toBe('ja');
    expect(sync.mock.calls).toEqual([['zh'], ['ja']]);
  });

  it('only warns when the menu cannot follow the language', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    render(
      <I18nProvider syncMenuLocale={async () => Promise.reject(new Error('menu gone'))}>
        <LocaleProbe />
      </I18nProvider>,
    );
    await act(async () => undefined);
    expect(warn).toHaveBeenCalledWith('Desktop menu locale sync failed', expect.any(Error));
  });

  it('refuses use outside the provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<LocaleProbe />)).toThrow('useI18n 必须在 I18nProvider 内使用');
  });
});
