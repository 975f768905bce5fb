import type { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getMarkdown } from '../../src/editor/markdown/bridge';
import type { DesktopImageServices } from '../../src/editor/services/editorServices';
import { surfaceEditor, surfaceServices } from './surfaceHarness';

let editor: Editor;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  editor?.destroy();
  vi.useRealTimers();
});

const block = () => editor.view.dom.querySelector<HTMLElement>('.vt-image-block')!;
const image = () => block().querySelector('img');
const face = () => block().querySelector<HTMLButtonElement>('.vt-image-face')!;
const field = () => block().querySelector<HTMLInputElement>('.vt-image-source-field')!;

function failLoad() {
  image()!.dispatchEvent(new Event('error'));
}

function editDraft(draft: string, key = 'Enter') {
  face().click();
  field().value = draft;
  field().dispatchEvent(new Event('input'));
  field().dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
}

describe('image retries', () => {
  it('retries after 600, 1200 and 2400 ms, then shows the broken text', () => {
    editor = surfaceEditor('![cat](https://x.test/cat.png)');
    expect(image()!.getAttribute('src')).toBe('https://x.test/cat.png');
    for (const [delay, count] of [[600, 1], [1200, 2], [2400, 3]] as const) {
      failLoad();
      expect(face().textContent).toBe('Loading image, retrying…');
      vi.advanceTimersByTime(delay - 1);
      expect(image()).toBeNull();
      vi.advanceTimersByTime(1);
      expect(image()!.getAttribute('src')).toBe(`https://x.test/cat.png?__vantrel_retry=${count}`);
    }
    failLoad();
    expect(face().textContent).toBe('Image failed to load — click to edit the URL');
    vi.advanceTimersByTime(60_000);
    expect(image()).toBeNull();
    expect(block().querySelector('figcaption')!.textContent).toBe('cat');
  });

  it('editing the URL starts the count again', () => {
    editor = surfaceEditor('![cat](https://x.test/cat.png)');
    failLoad();
    vi.advanceTimersByTime(600);
    failLoad();
    vi.advanceTimersByTime(1200);
    editDraft('![cat](https://x.test/dog.png)');
    expect(image()!.getAttribute('src')).toBe('https://x.test/dog.png');
    failLoad();
    vi.advanceTimersByTime(600);
    expect(image()!.getAttribute('src')).toBe('https://x.test/dog.png?__vantrel_retry=1');
  });

  it('data URLs are never retried', () => {
    editor = surfaceEditor();
    editor.commands.insertContent({ type: 'image', attrs: { src: 'blob:https://app/1' } });
    failLoad();
    expect(face().textContent).toBe('Image failed to load — click to edit the URL');
  });
});

describe('desktop image sources', () => {
  function desktop(overrides: Partial<DesktopImageServices>): DesktopImageServices {
    return {
      isLocalMode: () => false,
      resolveImageSource: vi.fn(async () => null),
      imageSyncError: vi.fn(async () => null),
      serviceBase: 'https://api.test',
      ...overrides,
    };
  }

  it.each([
    ['the store has no copy', vi.fn(async () => null)],
    ['the lookups fail', vi.fn(async () => Promise.reject(new Error('db closed')))],
  ])('in local mode an https image makes no request when %s', async (_, resolveImageSource) => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    const created = vi.spyOn(document, 'createElement');
    editor = surfaceEditor('![x](https://x.test/a.png)', surfaceServices({ desktopImages: desktop({ isLocalMode: () => true, resolveImageSource }) }));
    expect(face().textContent).toBe('Loading image, retrying…');
    await vi.runAllTimersAsync();
    expect(face().textContent).toBe('Image failed to load — click to edit the URL');
    expect(created.mock.calls.some(([tag]) => tag === 'img')).toBe(false);
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it('shows a resolved local image with its upload error, and follows upload-failure events', async () => {
    const local = 'vantrel-local-image://3f2b8c1e-9d4a-4b6f-8e2d-1a2b3c4d5e6f';
    editor = surfaceEditor(
      `![x](${local})`,
      surfaceServices({
        desktopImages: desktop({
          resolveImageSource: vi.fn(async () => 'data:image/png;base64,AAAA'),
          imageSyncError: vi.fn(async () => 'image_upload_failed'),
        }),
      }),
    );
    await vi.runAllTimersAsync();
    expect(image()!.getAttribute('src')).toBe('data:image/png;base64,AAAA');
    const alert = block().querySelector<HTMLElement>('[role="alert"]')!;
    expect(alert.textContent).toBe('Could not sync');
    window.dispatchEvent(new CustomEvent('vantrel:desktop-image-upload-failed', { detail: { localURL: 'other', code: 'x' } }));
    expect(alert.textContent).toBe('Could not sync');
    window.dispatchEvent(new CustomEvent('vantrel:desktop-image-upload-failed', { detail: { localURL: local, code: 'image_too_large' } }));
    expect(alert.textContent).toBe('Image upload failed');
  });

  it('a newer source voids a pending resolution', async () => {
    let release: (value: string) => void = () => undefined;
    const resolveImageSource = vi
      .fn<(source: string) => Promise<string | null>>()
      .mockImplementationOnce(() => new Promise((resolve) => (release = resolve)))
      .mockImplementation(async () => 'data:image/png;base64,BBBB');
    editor = surfaceEditor(
      '![x](vantrel-local-image://3f2b8c1e-9d4a-4b6f-8e2d-1a2b3c4d5e6f)',
      surfaceServices({ desktopImages: desktop({ resolveImageSource }) }),
    );
    editDraft('![x](vantrel-local-image://4f2b8c1e-9d4a-4b6f-8e2d-1a2b3c4d5e6f)');
    await vi.runAllTimersAsync();
    release('data:image/png;base64,AAAA');
    await vi.runAllTimersAsync();
    expect(image()!.getAttribute('src')).toBe('data:image/png;base64,BBBB');
  });
});

describe('image Markdown editing', () => {
  it.each([
    ['a draft without the closing parenthesis is discarded', '![new](https://x.test/b.png', '![cat](https://x.test/cat.png)'],
    ['a source with a space is refused', '![new](https://x.test/b c.png)', '![cat](https://x.test/cat.png)'],
    ['a title with a quote is kept', '![new](https://x.test/b.png "say "hi"")', '![new](https://x.test/b.png "say \\"hi\\"")'],
  ])('%s', (_, draft, markdown) => {
    editor = surfaceEditor('![cat](https://x.test/cat.png)');
    editDraft(draft);
    expect(getMarkdown(editor)).toBe(markdown);
    expect(field().value).toBe(markdown.replace(/\\"/g, '"'));
  });

  it('Escape restores the draft; Backspace in an empty field deletes the image', () => {
    editor = surfaceEditor('![cat](https://x.test/cat.png)\n\nafter');
    editDraft('![dog](x.png)', 'Escape');
    expect(getMarkdown(editor)).toBe('![cat](https://x.test/cat.png)\n\nafter');
    expect(field().value).toBe('![cat](https://x.test/cat.png)');
    editDraft('', 'Backspace');
    expect(getMarkdown(editor)).toBe('after');
  });
});
