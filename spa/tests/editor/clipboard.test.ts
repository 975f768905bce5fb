import { afterEach, describe, expect, it, vi } from 'vitest';
import { copyTextToClipboard } from '../../src/editor/clipboard/copyTextToClipboard';

describe('copyTextToClipboard', () => {
  const clipboard = Object.getOwnPropertyDescriptor(navigator, 'clipboard');
  afterEach(() => {
    if (clipboard) Object.defineProperty(navigator, 'clipboard', clipboard);
    vi.restoreAllMocks();
  });

  function withoutClipboardApi() {
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: undefined });
  }

  it('uses the clipboard API when offered', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: { writeText } });
    await copyTextToClipboard('a\nb');
    expect(writeText).toHaveBeenCalledWith('a\nb');
  });

  it.each([
    [true, undefined],
    [false, 'execCommand copy failed'],
  ])('falls back to the copy command (reports %s) and always removes the text area', async (result, error) => {
    withoutClipboardApi();
    let copied = '';
    document.execCommand = vi.fn(() => {
      copied = (document.activeElement as HTMLTextAreaElement | null)?.value ?? document.querySelector('textarea')!.value;
      return result;
    });
    const promise = copyTextToClipboard('text');
    if (error) await expect(promise).rejects.toThrow(error);
    else await promise;
    expect(copied).toBe('text');
    expect(document.querySelector('textarea')).toBeNull();
  });
});
