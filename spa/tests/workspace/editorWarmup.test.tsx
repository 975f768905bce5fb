import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { EditorWarmup } from '../../src/workspace/templates/EditorWarmup';

// The warm-up happens once per page: these tests run in order in one.
const WARMUP_EDITOR = '[data-vantrel-editor-instance="editor-warmup"]';

const warmup = (props: { theme?: string; paused: boolean }) =>
  render(
    <I18nProvider>
      <EditorWarmup {...props} />
    </I18nProvider>,
  );

afterEach(() => cleanup());

describe('EditorWarmup', () => {
  it('does not start while a document is being made', async () => {
    // Loaded beforehand: a warm-up that started would show its editor within a few frames.
    await import('../../src/workspace/templates/WarmupEditor');
    warmup({ paused: true });
    await act(() => new Promise((resolve) => setTimeout(resolve, 200)));
    expect(document.querySelector(WARMUP_EDITOR)).toBeNull();
  });

  it('lays the whole sample out in a hidden, inert editor of the theme asked for, then removes it for the page', async () => {
    const seen = new Set<string>();
    const observer = new MutationObserver(() =>
      document.querySelectorAll(`${WARMUP_EDITOR} *`).forEach((element) => seen.add(element.tagName.toLowerCase())),
    );
    observer.observe(document.body, { childList: true, subtree: true });
    const first = warmup({ theme: 'pulse', paused: false });
    const surface = await waitFor(() => {
      const found = document.querySelector(WARMUP_EDITOR);
      expect(found).not.toBeNull();
      return found!;
    });
    expect(surface.closest('[aria-hidden="true"]')?.hasAttribute('inert')).toBe(true);
    expect(document.querySelector('[data-vantrel-document-theme]')?.textContent).toContain('editor-warmup');
    await waitFor(() => expect(document.querySelector(WARMUP_EDITOR)).toBeNull(), { timeout: 5000 });
    observer.disconnect();
    const blocks = ['a', 'blockquote', 'code', 'em', 'h1', 'h2', 'h3', 'hr', 'ol', 'pre', 'strong', 'table', 'ul'];
    expect(blocks.filter((tag) => seen.has(tag))).toEqual(blocks);

    first.unmount();
    warmup({ paused: false });
    await act(() => new Promise((resolve) => setTimeout(resolve, 200)));
    expect(document.querySelector(WARMUP_EDITOR)).toBeNull();
  });
});
