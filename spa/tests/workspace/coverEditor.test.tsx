import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dictionaries } from '../../src/frame/i18n/dictionaries';
import { I18nProvider } from '../../src/frame/i18n/I18nProvider';
import { collectArticleImages } from '../../src/workspace/covers/articleImages';
import { articleCoverChoices, CoverEditorDialog } from '../../src/workspace/covers/CoverEditorDialog';
import type { CoverFields } from '../../src/workspace/savedSnapshot';
import { FakeService } from './fakeService';

const texts = dictionaries.en.editor;
let service: FakeService;

beforeEach(() => {
  service = new FakeService();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const cover = (fields: Partial<CoverFields> = {}): CoverFields => ({ coverMode: 'default', coverRatio: '2.35:1', coverImageSource: '', coverPrompt: '', ...fields });

function openDialog(initial: CoverFields, images = [{ src: 'https://img.test/a.png', alt: 'A' }]) {
  const onSave = vi.fn(async () => undefined);
  const onClose = vi.fn();
  render(
    <I18nProvider>
      <CoverEditorDialog title="Notes" articleImages={images} initial={initial} onSave={onSave} onClose={onClose} />
    </I18nProvider>,
  );
  return { onSave, onClose };
}

describe('article images for a cover', () => {
  it('keeps web, data and local images with their alt text, made absolute', () => {
    const html =
      '<p><img src="/api/images/u/ada/1.png" alt=" one "><img src=" "><img src="javascript:alert(1)">' +
      '<img src="data:image/png;base64,AA"><img src="vantrel-local-image://0f8fad5b-d9cb-469f-a165-70867728950e" alt="local"></p>';
    expect(collectArticleImages(html, 'https://app.test')).toEqual([
      { src: 'https://app.test/api/images/u/ada/1.png', alt: 'one' },
      { src: 'data:image/png;base64,AA', alt: '' },
      { src: 'vantrel-local-image://0f8fad5b-d9cb-469f-a165-70867728950e', alt: 'local' },
    ]);
  });

  it('offers an article cover that left the text first when reopening in article mode', () => {
    const images = [{ src: 'https://img.test/b.png', alt: 'B' }];
    expect(articleCoverChoices(images, cover({ coverMode: 'article', coverImageSource: 'https://img.test/gone.png' }), 'Preview')).toEqual([
      { src: 'https://img.test/gone.png', alt: 'Preview' },
      ...images,
    ]);
    expect(articleCoverChoices(images, cover({ coverMode: 'article', coverImageSource: 'https://img.test/b.png' }), 'Preview')).toEqual(images);
    expect(articleCoverChoices(images, cover({ coverMode: 'ai', coverImageSource: 'https://img.test/gone.png' }), 'Preview')).toEqual(images);
  });
});

describe('CoverEditorDialog', () => {
  it.each([
    ['a 6 MiB PNG', new File([new Uint8Array(6 * 1024 * 1024)], 'big.png', { type: 'image/png' })],
    ['an SVG', new File(['<svg/>'], 'logo.svg', { type: 'image/svg+xml' })],
    ['an empty file', new File([], 'empty.png', { type: 'image/png' })],
  ])('refuses %s as reference image', async (_name, file) => {
    openDialog(cover({ coverMode: 'ai' }));
    fireEvent.change(screen.getByLabelText(texts.wechatCoverReferenceUpload), { target: { files: [file] } });
    expect(await screen.findByText(texts.wechatCoverReferenceInvalid)).toBeTruthy();
  });

  it('generates an AI cover from the trimmed prompt and saves it with the prompt', async () => {
    const { onSave, onClose } = openDialog(cover({ coverMode: 'ai' }));
    const generate = screen.getByText(texts.wechatCoverGenerate).closest('button')!;
    expect(generate.disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText(texts.wechatCoverPromptPlaceholder), { target: { value: '  a calm sea  ' } });
    fireEvent.click(generate);
    await screen.findByText(texts.wechatCoverRegenerate);
    expect(service.requests.find((request) => request.path === '/api/wechat/cover/generate')!.body).toMatchObject({ prompt: 'a calm sea', ratio: '2.35:1' });
    fireEvent.click(screen.getByText(texts.wechatCoverSave));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(onSave).toHaveBeenCalledWith(
      { coverMode: 'ai', coverRatio: '2.35:1', coverImageSource: 'data:image/gif;base64,R0lGODlh', coverPrompt: 'a calm sea' },
      expect.any(AbortSignal),
    );
  });

  it('keeps the current ratio when an invalid one is typed, and takes a valid one', () => {
    openDialog(cover({ coverMode: 'article', coverRatio: '1:1' }));
    const field = screen.getByLabelText(texts.wechatCoverRatio) as HTMLInputElement;
    fireEvent.change(field, { target: { value: '10:1' } });
    fireEvent.blur(field);
    expect(field.value).toBe('1:1');
    fireEvent.change(field, { target: { value: ' 16:9 ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.getByText('16:9').getAttribute('aria-pressed')).toBe('true');
  });

  it('shows the save failure and stays open', async () => {
    const onSave = vi.fn(async () => {
      throw new Error('boom');
    });
    const onClose = vi.fn();
    render(
      <I18nProvider>
        <CoverEditorDialog title="Notes" articleImages={[{ src: 'https://img.test/a.png', alt: 'A' }]} initial={cover({ coverMode: 'article' })} onSave={onSave} onClose={onClose} />
      </I18nProvider>,
    );
    fireEvent.click(screen.getByText(texts.wechatCoverSave));
    expect(await screen.findByText(texts.wechatCoverSaveFailed)).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
  });
});
