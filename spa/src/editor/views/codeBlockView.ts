import type { Node as ProseMirrorNode } from '@tiptap/pm/model';
import type { NodeView, ViewMutationRecord } from '@tiptap/pm/view';
import { copyTextToClipboard } from '../clipboard/copyTextToClipboard';
import { codeLanguageToken } from '../nodes/codeBlock';
import type { EditorTexts } from '../services/editorTexts';

export const COPY_FEEDBACK_MS = 1800;

export type CopyState = 'idle' | 'copied' | 'failed';

type CodeBlockTexts = Pick<EditorTexts, 'codeBlockCopy' | 'codeBlockCopied' | 'codeBlockCopyFailed'>;

function languageClass(language: unknown): string {
  const token = codeLanguageToken(language);
  return token ? ` language-${token}` : '';
}

/** A code block: the editable code plus a copy button that never takes the focus. */
export class CodeBlockView implements NodeView {
  readonly dom: HTMLPreElement;
  readonly contentDOM: HTMLElement;
  private readonly button: HTMLButtonElement;
  private readonly status: HTMLSpanElement;
  private copyState: CopyState = 'idle';
  private resetTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private node: ProseMirrorNode,
    private readonly texts: CodeBlockTexts,
  ) {
    this.dom = document.createElement('pre');
    this.dom.className = 'vt-code-block';
    this.contentDOM = document.createElement('code');
    this.contentDOM.className = `vt-code-block-content${languageClass(node.attrs.language)}`;
    this.button = document.createElement('button');
    this.button.type = 'button';
    this.button.className = 'vt-code-copy';
    this.button.contentEditable = 'false';
    this.button.addEventListener('mousedown', (event) => event.preventDefault());
    this.button.addEventListener('click', (event) => {
      event.preventDefault();
      void this.copy();
    });
    this.status = document.createElement('span');
    this.status.className = 'sr-only';
    this.status.contentEditable = 'false';
    this.status.setAttribute('aria-live', 'polite');
    this.dom.append(this.contentDOM, this.button, this.status);
    this.render();
  }

  private async copy(): Promise<void> {
    let next: CopyState = 'copied';
    try {
      await copyTextToClipboard(this.node.textContent);
    } catch {
      next = 'failed';
    }
    this.copyState = next;
    this.render();
    if (this.resetTimer !== null) clearTimeout(this.resetTimer);
    this.resetTimer = setTimeout(() => {
      this.resetTimer = null;
      this.copyState = 'idle';
      this.render();
    }, COPY_FEEDBACK_MS);
  }

  private render(): void {
    const label =
      this.copyState === 'copied' ? this.texts.codeBlockCopied : this.copyState === 'failed' ? this.texts.codeBlockCopyFailed : this.texts.codeBlockCopy;
    this.button.textContent = label;
    this.button.title = label;
    this.button.setAttribute('aria-label', label);
    this.button.dataset.copyState = this.copyState;
    this.status.setAttribute('role', this.copyState === 'failed' ? 'alert' : 'status');
    this.status.textContent = this.copyState === 'idle' ? '' : label;
  }

  update(node: ProseMirrorNode): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.contentDOM.className = `vt-code-block-content${languageClass(node.attrs.language)}`;
    return true;
  }

  stopEvent(event: Event): boolean {
    return event.target instanceof Node && (this.button.contains(event.target) || this.status.contains(event.target));
  }

  ignoreMutation(mutation: ViewMutationRecord): boolean {
    return mutation.type !== 'selection' && (this.button.contains(mutation.target) || this.status.contains(mutation.target));
  }

  destroy(): void {
    if (this.resetTimer !== null) clearTimeout(this.resetTimer);
  }
}
