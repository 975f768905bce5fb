import type { NodeType } from '@tiptap/pm/model';
import { Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';
import { codeLanguageToken } from '../nodes/codeBlock';

/** The language mode a code editor puts on the clipboard beside the plain text, if any. */
export function clipboardCodeLanguage(editorData: string): string | null {
  if (!editorData) return null;
  try {
    return codeLanguageToken((JSON.parse(editorData) as { mode?: unknown } | null)?.mode);
  } catch {
    return null;
  }
}

/** Text copied from a code editor that names its language becomes a code block of that language. */
export function codePastePlugin(codeBlock: NodeType): Plugin {
  return new Plugin({
    key: new PluginKey('vantrelCodePaste'),
    props: {
      handlePaste: (view, event) => {
        const data = event.clipboardData;
        if (!data || view.state.selection.$from.parent.type === codeBlock) return false;
        const text = data.getData('text/plain');
        const language = clipboardCodeLanguage(data.getData('vscode-editor-data'));
        if (!text || !language) return false;
        const tr = view.state.tr.replaceSelectionWith(codeBlock.create({ language }, view.state.schema.text(text.replace(/\r\n?/g, '\n'))));
        if (tr.selection.$from.parent.type !== codeBlock) {
          tr.setSelection(TextSelection.near(tr.doc.resolve(Math.max(0, tr.selection.from - 2))));
        }
        view.dispatch(tr.setMeta('paste', true).scrollIntoView());
        return true;
      },
    },
  });
}
