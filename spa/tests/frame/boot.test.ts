import { QueryClient } from '@tanstack/react-query';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { boot } from '../../src/frame/boot/boot';
import { showBootFailure } from '../../src/frame/boot/bootFailure';
import { homeAddressOfEntryFile } from '../../src/frame/boot/entryAddress';
import { isFramed } from '../../src/frame/boot/framed';
import { blockFileDropNavigation, invalidateOnDesktopSync } from '../../src/frame/boot/listeners';
import { mountWhenReady } from '../../src/frame/boot/mountWhenReady';

afterEach(() => vi.useRealTimers());

describe('boot listeners', () => {
  it('cancels file drops anywhere on the page until removed', () => {
    const remove = blockFileDropNavigation();
    const drop = new Event('drop', { cancelable: true, bubbles: true });
    document.body.dispatchEvent(drop);
    expect(drop.defaultPrevented).toBe(true);
    remove();
    const later = new Event('dragover', { cancelable: true, bubbles: true });
    document.body.dispatchEvent(later);
    expect(later.defaultPrevented).toBe(false);
  });

  it('makes the library queries stale after a finished synchronisation only', () => {
    const client = new QueryClient();
    const invalidate = vi.spyOn(client, 'invalidateQueries');
    const remove = invalidateOnDesktopSync(client);
    window.dispatchEvent(new CustomEvent('vantrel:desktop-sync', { detail: { state: 'syncing' } }));
    expect(invalidate).not.toHaveBeenCalled();
    window.dispatchEvent(new CustomEvent('vantrel:desktop-sync', { detail: { state: 'idle' } }));
    expect(invalidate.mock.calls.map(([filters]) => filters?.queryKey)).toEqual([['documents'], ['document'], ['folders'], ['document-search']]);
    remove();
  });
});

describe('mountWhenReady', () => {
  function rootWith(html: string) {
    const root = document.createElement('div');
    root.innerHTML = html;
    return root;
  }

  it('mounts at once without pre-rendered markup', async () => {
    const mount = vi.fn();
    await mountWhenReady(rootWith(''), () => [new Promise(() => undefined)], mount);
    expect(mount).toHaveBeenCalledTimes(1);
  });

  it('waits for the preloads of a pre-rendered page, at most the limit', async () => {
    vi.useFakeTimers();
    const mount = vi.fn();
    const done = mountWhenReady(rootWith('<div class="seo-static">x</div>'), () => [new Promise(() => undefined)], mount);
    await vi.advanceTimersByTimeAsync(2999);
    expect(mount).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(mount).toHaveBeenCalledTimes(1);
  });

  it('mounts as soon as the preloads settle, failed or not', async () => {
    const mount = vi.fn();
    await mountWhenReady(rootWith('<div class="seo-static"></div>'), () => [Promise.reject(new Error('chunk failed')), Promise.resolve()], mount);
    expect(mount).toHaveBeenCalledTimes(1);
  });
});

describe('homeAddressOfEntryFile', () => {
  it.each([
    [{ pathname: '/index.html', search: '?lang=ja', hash: '#top' }, '/?lang=ja#top'],
    [{ pathname: '/index.html', search: '', hash: '' }, '/'],
    [{ pathname: '/docs/index.html', search: '', hash: '' }, null],
    [{ pathname: '/', search: '', hash: '' }, null],
  ])('%j becomes %j', (location, expected) => {
    expect(homeAddressOfEntryFile(location)).toBe(expected);
  });
});

describe('a failing boot', () => {
  it.each([
    ['without #root', '<main></main>'],
    ['when mounting throws', '<div id="root"></div>'],
  ])('shows a plain error text %s', async (_name, html) => {
    document.body.innerHTML = html;
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const root = document.getElementById('root');
    if (root) vi.spyOn(root, 'querySelector').mockImplementation(() => {
      throw new Error('mount failed');
    });
    await boot().then(
      () => expect.unreachable(),
      (failure: unknown) => showBootFailure(failure),
    );
    expect(document.body.querySelector('[role="alert"]')?.textContent).toBe('Vantrel could not start. Reload the page to try again.');
    expect(error).toHaveBeenCalled();
    error.mockRestore();
    document.body.innerHTML = '';
  });
});

describe('isFramed', () => {
  it('tells a top-level page from one inside a frame, and takes an unreadable parent for a frame', () => {
    const self = {};
    expect(isFramed({ top: self, self })).toBe(false);
    expect(isFramed({ top: {}, self })).toBe(true);
    const guarded = {
      self,
      get top(): unknown {
        throw new DOMException('Blocked', 'SecurityError');
      },
    };
    expect(isFramed(guarded)).toBe(true);
    expect(isFramed()).toBe(false);
  });
});
