import type { Editor } from '@tiptap/core';
import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';
import { imageDisplaySource, isLocalImageSource } from '../../library/images/imageReference';
import type { EditorSurfaceServices } from '../services/editorServices';
import { draftAltOffset, imageDraftFrom, parseImageDraft, type ImageDraftAttributes } from './imageDraft';
import { IMAGE_MAX_RETRIES, imageRetryDelay, isInlineDataSource, isNetworkSource } from './imageLoading';

export const DESKTOP_IMAGE_UPLOAD_FAILED_EVENT = 'vantrel:desktop-image-upload-failed';

function attributesOf(node: ProseMirrorNode): ImageDraftAttributes {
  const text = (value: unknown) => (typeof value === 'string' ? value : null);
  const { alt, src, title, linkHref, linkTitle } = node.attrs;
  return { alt: text(alt), src: text(src), title: text(title), linkHref: text(linkHref), linkTitle: text(linkTitle) };
}

/**
 * The image block: shows the image (resolving desktop-held sources first),
 * retries failed loads with growing delays, and edits the image as one line
 * of Markdown.
 */
export class ImageView implements NodeView {
  readonly dom: HTMLElement;
  private readonly face: HTMLButtonElement;
  private readonly field: HTMLInputElement;
  private readonly fieldLabel: HTMLLabelElement;
  private readonly alert: HTMLDivElement;
  private readonly caption: HTMLElement;

  private editing = false;
  private draft: string;
  private broken = false;
  private resolving = false;
  private displaySource = '';
  private syncError: string | null = null;
  private retryCount = 0;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private resolution = 0;
  private image: HTMLImageElement | null = null;
  private readonly onUploadFailed = (event: Event) => {
    const detail = (event as CustomEvent<{ localURL?: unknown; code?: unknown }>).detail;
    if (detail && detail.localURL === this.source && typeof detail.code === 'string' && detail.code) {
      this.syncError = detail.code;
      this.render();
    }
  };

  constructor(
    private node: ProseMirrorNode,
    private readonly editor: Editor,
    private readonly getPos: () => number | undefined,
    private readonly services: EditorSurfaceServices,
  ) {
    const { texts } = services;
    this.draft = imageDraftFrom(attributesOf(node));
    this.dom = document.createElement('figure');
    this.dom.className = 'vt-image-block';
    this.dom.contentEditable = 'false';

    this.face = document.createElement('button');
    this.face.type = 'button';
    this.face.className = 'vt-image-face';
    this.face.title = texts.imageClickToEdit;
    this.face.addEventListener('click', () => this.startEditing());
    this.face.addEventListener('keydown', (event) => {
      if (event.key === 'Backspace' || event.key === 'Delete') {
        event.preventDefault();
        this.deleteImage();
      }
    });

    this.fieldLabel = document.createElement('label');
    this.fieldLabel.className = 'vt-image-source';
    const labelText = document.createElement('span');
    labelText.className = 'sr-only';
    labelText.textContent = texts.imageMarkdownLabel;
    this.field = document.createElement('input');
    this.field.type = 'text';
    this.field.spellcheck = false;
    this.field.className = 'vt-image-source-field';
    this.field.setAttribute('aria-label', texts.imageMarkdownLabel);
    this.field.addEventListener('input', () => {
      this.draft = this.field.value;
    });
    this.field.addEventListener('keydown', (event) => this.onFieldKey(event));
    this.field.addEventListener('blur', () => {
      if (this.editing) this.commit(false);
    });
    this.fieldLabel.append(labelText, this.field);

    this.alert = document.createElement('div');
    this.alert.className = 'vt-image-alert';
    this.alert.setAttribute('role', 'alert');
    this.caption = document.createElement('figcaption');
    this.caption.className = 'vt-image-caption';

    this.dom.append(this.face, this.fieldLabel, this.alert, this.caption);
    if (services.desktopImages) window.addEventListener(DESKTOP_IMAGE_UPLOAD_FAILED_EVENT, this.onUploadFailed);
    this.loadSource();
  }

  private get source(): string {
    return typeof this.node.attrs.src === 'string' ? this.node.attrs.src : '';
  }

  private get blocked(): boolean {
    return Boolean(this.services.desktopImages?.isLocalMode()) && isNetworkSource(this.displaySource);
  }

  private get retryable(): boolean {
    return !this.blocked && !isInlineDataSource(this.displaySource);
  }

  private clearRetry(): void {
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = null;
  }

  /** Starts over for the node's current source; a newer source voids a pending resolution. */
  private loadSource(): void {
    const source = this.source;
    const resolution = ++this.resolution;
    this.clearRetry();
    this.retryCount = 0;
    this.broken = false;
    this.syncError = null;
    this.image = null;
    const desktop = this.services.desktopImages;
    if (!desktop || !(desktop.isLocalMode() || isLocalImageSource(source))) {
      this.displaySource = source;
      this.resolving = false;
      this.render();
      return;
    }
    this.displaySource = '';
    this.resolving = true;
    this.render();
    Promise.all([desktop.resolveImageSource(source), desktop.imageSyncError(source)]).then(
      ([resolved, code]) => {
        if (resolution !== this.resolution) return;
        this.resolving = false;
        this.syncError = code;
        if (resolved) {
          this.displaySource = resolved;
          this.retryCount = 0;
        } else {
          this.broken = true;
        }
        this.render();
      },
      () => {
        if (resolution !== this.resolution) return;
        this.resolving = false;
        if (isLocalImageSource(source)) this.broken = true;
        else this.displaySource = source;
        this.render();
      },
    );
  }

  private onImageError(image: HTMLImageElement): void {
    if (image !== this.image) return;
    this.broken = true;
    if (this.retryable && this.retryCount < IMAGE_MAX_RETRIES) {
      this.retryTimer = setTimeout(() => {
        this.retryTimer = null;
        this.retryCount += 1;
        this.broken = false;
        this.image = null;
        this.render();
      }, imageRetryDelay(this.retryCount));
    }
    this.render();
  }

  private imageElement(): HTMLImageElement {
    if (this.image) return this.image;
    const desktop = this.services.desktopImages;
    const image = document.createElement('img');
    image.className = 'vt-image';
    image.draggable = false;
    image.addEventListener('error', () => this.onImageError(image));
    image.src = imageDisplaySource(
      this.displaySource,
      this.retryCount,
      desktop?.serviceBase,
      desktop?.imageHostOrigin ?? this.services.imageHostOrigin,
    );
    this.image = image;
    return image;
  }

  private render(): void {
    const { texts } = this.services;
    const attrs = attributesOf(this.node);
    const failing = this.broken || this.blocked || !this.displaySource;
    if (this.resolving || (failing && this.retryTimer !== null)) {
      this.face.replaceChildren(this.notice(texts.imageRetrying));
    } else if (failing) {
      this.face.replaceChildren(this.notice(texts.imageBroken));
    } else {
      const image = this.imageElement();
      image.alt = attrs.alt ?? '';
      if (attrs.title) image.title = attrs.title;
      else image.removeAttribute('title');
      if (this.face.firstChild !== image) this.face.replaceChildren(image);
    }
    this.dom.dataset.imageState = this.resolving ? 'resolving' : failing ? 'broken' : 'ready';

    this.alert.hidden = this.syncError === null;
    this.alert.textContent = this.syncError === null ? '' : (this.services.errorText(this.syncError) ?? texts.uploadFailed);

    this.caption.hidden = this.editing || !attrs.alt;
    this.caption.textContent = attrs.alt ?? '';

    this.fieldLabel.hidden = !this.editing;
    if (!this.editing) this.draft = imageDraftFrom(attrs);
    if (this.field.value !== this.draft) this.field.value = this.draft;
  }

  private notice(text: string): HTMLElement {
    const span = document.createElement('span');
    span.className = 'vt-image-notice';
    span.textContent = text;
    return span;
  }

  private startEditing(): void {
    this.editing = true;
    this.render();
    this.field.focus();
    const alt = attributesOf(this.node).alt ?? '';
    const offset = draftAltOffset(this.field.value);
    if (alt) this.field.setSelectionRange(offset, offset + alt.length);
    else this.field.select();
  }

  private finishEditing(refocusEditor: boolean): void {
    this.editing = false;
    this.render();
    if (refocusEditor) this.editor.commands.focus();
  }

  private onFieldKey(event: KeyboardEvent): void {
    if (event.key === 'Enter') {
      event.preventDefault();
      this.commit(true);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      this.draft = imageDraftFrom(attributesOf(this.node));
      this.finishEditing(true);
    } else if ((event.key === 'Backspace' || event.key === 'Delete') && this.field.value === '') {
      event.preventDefault();
      this.editing = false;
      this.deleteImage();
    }
  }

  private commit(refocusEditor: boolean): void {
    const parsed = parseImageDraft(this.draft);
    const pos = this.getPos();
    this.editing = false;
    if (!parsed || pos === undefined) {
      this.draft = imageDraftFrom(attributesOf(this.node));
      this.finishEditing(refocusEditor);
      return;
    }
    const tr = this.editor.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, ...parsed });
    this.editor.view.dispatch(tr);
    this.finishEditing(refocusEditor);
  }

  private deleteImage(): void {
    const pos = this.getPos();
    if (pos === undefined) return;
    this.editor.view.dispatch(this.editor.state.tr.delete(pos, pos + this.node.nodeSize));
    this.editor.commands.focus();
  }

  update(node: ProseMirrorNode): boolean {
    if (node.type !== this.node.type) return false;
    const sourceChanged = node.attrs.src !== this.node.attrs.src;
    this.node = node;
    if (sourceChanged) this.loadSource();
    else this.render();
    return true;
  }

  selectNode(): void {
    this.dom.classList.add('ProseMirror-selectednode');
  }

  deselectNode(): void {
    this.dom.classList.remove('ProseMirror-selectednode');
  }

  stopEvent(event: Event): boolean {
    return event.target instanceof Node && (this.fieldLabel.contains(event.target) || (event.type.startsWith('key') && this.face.contains(event.target)));
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.resolution += 1;
    this.clearRetry();
    window.removeEventListener(DESKTOP_IMAGE_UPLOAD_FAILED_EVENT, this.onUploadFailed);
  }
}
