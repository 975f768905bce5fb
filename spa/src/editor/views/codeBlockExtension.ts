import type { Command, Plugin } from '@tiptap/pm/state';
import { CodeBlock } from '../nodes/codeBlock';
import type { EditorTexts } from '../services/editorTexts';
import { codeBlockToParagraphAtStart, indentCodeBlock, outdentCodeBlock, selectAllInCodeBlock } from './codeBlockCommands';
import { codeHighlightPlugin } from './codeHighlight';
import { codePastePlugin } from './codePastePlugin';
import { CodeBlockView } from './codeBlockView';

// The inherited highlighter re-colours every block on each edit, and the
// inherited paste handler throws on malformed editor data; both are replaced.
const REPLACED_PLUGINS = /^(?:lowlight|codeBlockVSCodeHandler)\$/;

function pluginKey(plugin: Plugin): string {
  return (plugin as unknown as { key: string }).key;
}

/** The code block with its view, keys, cached highlighting and language-aware paste. */
export function createSurfaceCodeBlock(texts: EditorTexts) {
  return CodeBlock.extend({
    addNodeView() {
      return ({ node }) => new CodeBlockView(node, texts);
    },

    addKeyboardShortcuts() {
      const run = (command: Command) => () => command(this.editor.state, this.editor.view.dispatch);
      return {
        ...this.parent?.(),
        Tab: run(indentCodeBlock),
        'Shift-Tab': run(outdentCodeBlock),
        'Mod-a': run(selectAllInCodeBlock),
        Backspace: run(codeBlockToParagraphAtStart),
      };
    },

    addProseMirrorPlugins() {
      const inherited = (this.parent?.() ?? []).filter((plugin) => !REPLACED_PLUGINS.test(pluginKey(plugin)));
      return [...inherited, codeHighlightPlugin(this.name), codePastePlugin(this.type)];
    },
  });
}
