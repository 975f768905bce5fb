import { Loader2 } from 'lucide-react';
import { useEffect, useId, useRef, useState } from 'react';
import { coverRatioParts, isValidCoverRatio, WECHAT_COVER_RATIO_PRESETS } from '../../editor/document/coverRatio';
import { CoverImage } from '../../editor/document/CoverImage';
import type { DesktopImageServices } from '../../editor/services/editorServices';
import { generateWechatCover } from '../../frame/api/operations/images';
import { errorText } from '../../frame/i18n/errorText';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { ModalFrame, PrimaryButton, SECONDARY_BUTTON } from '../ModalFrame';
import { DEFAULT_COVER_RATIO, type CoverFields } from '../savedSnapshot';
import type { ArticleImage } from './articleImages';
import { coverDataUrl, renderDefaultCover, type CoverImageData } from './renderDefaultCover';

export type CoverMode = 'default' | 'article' | 'ai';
export const REFERENCE_IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/gif', 'image/webp'];
export const REFERENCE_IMAGE_MAX_BYTES = 5 * 1024 * 1024;
const PROMPT_MAX = 1200;

export function isAcceptableReferenceImage(file: Pick<File, 'type' | 'size'>): boolean {
  return REFERENCE_IMAGE_TYPES.includes(file.type) && file.size >= 1 && file.size <= REFERENCE_IMAGE_MAX_BYTES;
}

/** The images offered in article mode: the article's, with an earlier article cover first when it left the text. */
export function articleCoverChoices(images: ArticleImage[], initial: CoverFields, previewLabel: string): ArticleImage[] {
  const source = initial.coverImageSource.trim();
  if (initial.coverMode !== 'article' || !source || images.some((image) => image.src === source)) return images;
  return [{ src: source, alt: previewLabel }, ...images];
}

export interface CoverEditorDialogProps {
  title: string;
  articleImages: ArticleImage[];
  initial: CoverFields;
  purpose?: 'document' | 'wechat-draft';
  desktop?: DesktopImageServices;
  onSave: (cover: CoverFields, signal: AbortSignal) => Promise<unknown>;
  onClose: () => void;
}

const asMode = (mode: string): CoverMode => (mode === 'article' || mode === 'ai' ? mode : 'default');

/** Chooses a document's cover: drawn from the title, an article image, or generated from a prompt. */
export function CoverEditorDialog({ title, articleImages, initial, purpose = 'document', desktop, onSave, onClose }: CoverEditorDialogProps) {
  const { t } = useI18n();
  const texts = t.editor;
  const titleId = useId();

  const initialMode = asMode(initial.coverMode);
  const choices = articleCoverChoices(articleImages, initial, texts.wechatCoverPreview);
  const [mode, setMode] = useState<CoverMode>(initialMode);
  const [ratio, setRatio] = useState(isValidCoverRatio(initial.coverRatio) ? initial.coverRatio.trim() : DEFAULT_COVER_RATIO);
  const [ratioText, setRatioText] = useState(ratio);
  const [chosen, setChosen] = useState<string | null>(initialMode === 'article' && initial.coverImageSource ? initial.coverImageSource : (choices[0]?.src ?? null));
  const [prompt, setPrompt] = useState(initial.coverPrompt);
  const [drawn, setDrawn] = useState<CoverImageData | null>(null);
  const [generated, setGenerated] = useState<CoverImageData | null>(null);
  const [reference, setReference] = useState<{ name: string; dataUrl: string } | null>(null);
  const [reading, setReading] = useState(false);
  const [generating, setGenerating] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const aborts = useRef(new Set<AbortController>());
  const busy = reading || generating || saving;
  const latestClose = useRef(onClose);
  latestClose.current = onClose;

  const track = () => {
    const controller = new AbortController();
    aborts.current.add(controller);
    return controller;
  };
  const release = (controller: AbortController) => aborts.current.delete(controller);
  // Closing aborts whatever still runs.
  useEffect(() => () => aborts.current.forEach((controller) => controller.abort()), []);

  const close = () => {
    if (!saving) latestClose.current();
  };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.stopImmediatePropagation();
      if (!saving) latestClose.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [saving]);

  useEffect(() => {
    if (mode !== 'default') return;
    let current = true;
    setDrawn(null);
    void renderDefaultCover(title, ratio).then((cover) => {
      if (!current) return;
      if (cover) setDrawn(cover);
      else setError(texts.wechatCoverGenerateFailed);
    });
    return () => {
      current = false;
    };
  }, [mode, title, ratio, texts.wechatCoverGenerateFailed]);

  const applyRatio = (restoreOnInvalid: boolean) => {
    if (isValidCoverRatio(ratioText)) setRatio(ratioText.trim());
    else if (restoreOnInvalid) setRatioText(ratio);
  };

  const readReference = (file: File | undefined) => {
    if (!file) return;
    if (!isAcceptableReferenceImage(file)) {
      setError(texts.wechatCoverReferenceInvalid);
      return;
    }
    setError(null);
    setReading(true);
    const reader = new FileReader();
    const controller = track();
    controller.signal.addEventListener('abort', () => reader.abort());
    reader.onload = () => {
      setReference({ name: file.name, dataUrl: String(reader.result) });
      setReading(false);
      release(controller);
    };
    reader.onerror = () => {
      setError(texts.wechatCoverReferenceFailed);
      setReading(false);
      release(controller);
    };
    reader.readAsDataURL(file);
  };

  const generate = async () => {
    if (!prompt.trim() || busy) return;
    const controller = track();
    setGenerating(true);
    setError(null);
    try {
      const { cover } = await generateWechatCover(prompt.trim(), ratio, controller.signal, reference?.dataUrl);
      if (!controller.signal.aborted) setGenerated(cover);
    } catch (failure) {
      if (!controller.signal.aborted) setError(errorText(t, failure, texts.wechatCoverGenerateFailed));
    } finally {
      release(controller);
      if (!controller.signal.aborted) setGenerating(false);
    }
  };

  const currentSource = (): string | null => {
    if (mode === 'article') return chosen;
    if (mode === 'default') return drawn ? coverDataUrl(drawn) : null;
    if (generated) return coverDataUrl(generated);
    return initialMode === 'ai' && initial.coverImageSource ? initial.coverImageSource : null;
  };
  const source = currentSource();
  const canSave = source !== null && (mode !== 'article' || choices.some((image) => image.src === source));

  const save = async () => {
    if (!canSave || busy || source === null) return;
    const controller = track();
    setSaving(true);
    setError(null);
    try {
      await onSave({ coverMode: mode, coverRatio: ratio, coverImageSource: source, coverPrompt: mode === 'ai' ? prompt.trim() : '' }, controller.signal);
      if (!controller.signal.aborted) latestClose.current();
    } catch (failure) {
      if (!controller.signal.aborted) setError(errorText(t, failure, texts.wechatCoverSaveFailed));
    } finally {
      release(controller);
      if (!controller.signal.aborted) setSaving(false);
    }
  };

  const [ratioWidth, ratioHeight] = coverRatioParts(ratio);
  const aspect = { aspectRatio: `${ratioWidth} / ${ratioHeight}` };
  const modes: Array<[CoverMode, string, string]> = [
    ['default', texts.wechatCoverDefault, texts.wechatCoverDefaultHint],
    ['article', texts.wechatCoverArticle, texts.wechatCoverArticleHint],
    ['ai', texts.wechatCoverAi, texts.wechatCoverAiHint],
  ];
  const button = 'rounded-md border border-[var(--ink-line)] px-2 py-1 text-sm disabled:opacity-60';

  return (
    <ModalFrame labelledBy={titleId} className="flex max-h-[90vh] w-full max-w-3xl flex-col gap-4 overflow-auto" onDismiss={close}>
        <header>
          <h2 id={titleId} className="text-lg font-semibold">
            {texts.wechatCoverTitle}
          </h2>
          <p className="text-sm text-[var(--ink-mid)]">{title.trim() || texts.titlePlaceholder}</p>
          {purpose === 'wechat-draft' && <p className="text-xs text-[var(--ink-mid)]">{texts.wechatCoverSavedWithDocument}</p>}
        </header>

        <fieldset className="flex gap-2" disabled={busy}>
          <legend className="mb-1 text-sm font-medium">{texts.wechatCoverModeLabel}</legend>
          {modes.map(([value, label, hint]) => (
            <label key={value} className={`flex-1 cursor-pointer rounded-md border p-2 text-sm ${mode === value ? 'border-[var(--cinnabar)]' : 'border-[var(--ink-line)]'}`}>
              <input type="radio" name="cover-mode" value={value} checked={mode === value} className="mr-1" onChange={() => (setMode(value), setError(null))} />
              {label}
              <span className="block text-xs text-[var(--ink-mid)]">{hint}</span>
            </label>
          ))}
        </fieldset>

        <fieldset className="flex flex-wrap items-center gap-2" disabled={busy}>
          <legend className="mb-1 text-sm font-medium">{texts.wechatCoverRatio}</legend>
          {WECHAT_COVER_RATIO_PRESETS.map((preset) => (
            <button key={preset} type="button" aria-pressed={ratio === preset} className={button} onClick={() => (setRatio(preset), setRatioText(preset))}>
              {preset}
            </button>
          ))}
          <input
            aria-label={texts.wechatCoverRatio}
            className="w-24 rounded border border-[var(--ink-line)] bg-transparent px-2 py-1 text-sm"
            placeholder={texts.wechatCoverRatioPlaceholder}
            value={ratioText}
            onChange={(event) => setRatioText(event.target.value)}
            onKeyDown={(event) => event.key === 'Enter' && applyRatio(false)}
            onBlur={() => applyRatio(true)}
          />
        </fieldset>

        {mode === 'article' &&
          (choices.length === 0 ? (
            <p className="text-sm text-[var(--ink-mid)]">{texts.wechatCoverArticleEmpty}</p>
          ) : (
            <div className="grid grid-cols-3 gap-2">
              {choices.map((image, index) => (
                <button
                  key={image.src}
                  type="button"
                  disabled={busy}
                  aria-pressed={chosen === image.src}
                  className={`overflow-hidden rounded-md border-2 text-left text-xs ${chosen === image.src ? 'border-[var(--cinnabar)]' : 'border-transparent'}`}
                  onClick={() => setChosen(image.src)}
                >
                  <div style={aspect} className="w-full">
                    <CoverImage source={image.src} alt={image.alt} desktop={desktop} failedText={texts.wechatCoverImageFailed} className="h-full w-full" />
                  </div>
                  <span className="block p-1">
                    {image.alt || texts.wechatCoverArticle} {index + 1}
                  </span>
                </button>
              ))}
            </div>
          ))}

        {mode === 'ai' && (
          <div className="flex flex-col gap-2">
            <textarea
              rows={3}
              maxLength={PROMPT_MAX}
              disabled={busy}
              aria-label={texts.wechatCoverAi}
              placeholder={texts.wechatCoverPromptPlaceholder}
              className="rounded border border-[var(--ink-line)] bg-transparent px-2 py-1 text-sm"
              value={prompt}
              onChange={(event) => setPrompt(event.target.value)}
            />
            <div className="flex items-center gap-2 text-sm">
              <label className={`${button} cursor-pointer`}>
                {texts.wechatCoverReferenceUpload}
                <input
                  type="file"
                  accept={REFERENCE_IMAGE_TYPES.join(',')}
                  className="sr-only"
                  disabled={busy}
                  onChange={(event) => {
                    readReference(event.target.files?.[0]);
                    event.target.value = '';
                  }}
                />
              </label>
              {reading && <span>{texts.wechatCoverReading}</span>}
              {reference && (
                <span className="flex items-center gap-2">
                  <img src={reference.dataUrl} alt="" className="h-8 w-8 rounded object-cover" />
                  {reference.name}
                  <button type="button" className="underline" disabled={busy} onClick={() => setReference(null)}>
                    {texts.wechatCoverReferenceRemove}
                  </button>
                </span>
              )}
            </div>
            <p className="text-xs text-[var(--ink-mid)]">{texts.wechatCoverReferenceHint}</p>
            <button type="button" className={`${button} self-start`} disabled={busy || !prompt.trim()} onClick={() => void generate()}>
              {generating && <Loader2 aria-hidden="true" className="mr-1 inline h-3 w-3 animate-spin" />}
              {generated || (initialMode === 'ai' && initial.coverImageSource) ? texts.wechatCoverRegenerate : texts.wechatCoverGenerate}
            </button>
          </div>
        )}

        {mode !== 'article' && (
          <div style={aspect} className="w-full max-w-md self-center">
            {source ? (
              <CoverImage source={source} alt={title} desktop={desktop} failedText={texts.wechatCoverImageFailed} className="h-full w-full rounded-md" />
            ) : (
              mode === 'default' && <p className="p-3 text-sm text-[var(--ink-mid)]">{texts.wechatCoverDefaultPreview}</p>
            )}
          </div>
        )}

        {error && (
          <p role="alert" className="text-sm text-red-700">
            {error}
          </p>
        )}
        <footer className="flex justify-end gap-2">
          <button type="button" className={SECONDARY_BUTTON} disabled={saving} onClick={close}>
            {texts.shareClose}
          </button>
          <PrimaryButton busy={saving} disabled={!canSave || busy} onClick={() => void save()}>
            {texts.wechatCoverSave}
          </PrimaryButton>
        </footer>
    </ModalFrame>
  );
}
