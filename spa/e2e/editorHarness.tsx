// A page that mounts the writing surface alone, for browser tests and theme screenshots.
import type { Editor } from '@tiptap/core';
import { EditorContent, useEditor } from '@tiptap/react';
import { useEffect, useRef, useState } from 'react';
import { createRoot } from 'react-dom/client';
import '../src/styles.css';
import { createEditorExtensions } from '../src/editor/extensions';
import { getMarkdown, setMarkdown } from '../src/editor/markdown/bridge';
import { renderMathInHtml } from '../src/editor/math/renderMath';
import { cleanPastedHtml } from '../src/editor/paste/cleanPastedHtml';
import { buildThemeCss } from '../src/editor/themes/buildThemeCss';
import { THEMED_CLASS, editorProseClass } from '../src/editor/themes/documentThemes';
import { ThemePicker } from '../src/editor/themes/ThemePicker';
import { FindReplaceBar, type FindReplaceBarHandle } from '../src/editor/search/FindReplaceBar';
import { TableContextMenu, openTableContextMenu, type TableMenuPosition } from '../src/editor/tables/TableContextMenu';
import { TableContextToolbar } from '../src/editor/tables/TableContextToolbar';
import { TableInsertPicker } from '../src/editor/tables/TableInsertPicker';
import { TableToolbarActions } from '../src/editor/tables/TableToolbarActions';
import { pasteTabularClipboard, tableClipboardMarkdown } from '../src/editor/tables/tableClipboard';
import { FormattingToolbar } from '../src/editor/toolbar/FormattingToolbar';
import { formatMessage } from '../src/frame/i18n/formatMessage';
import texts from '../src/frame/i18n/locales/en/editor';
import { EDITOR_HARNESS_SAMPLE } from './editorHarnessSample';

declare global {
  interface Window {
    harnessEditor?: Editor;
    harnessMarkdown?: () => string;
    harnessRenderMath?: typeof renderMathInHtml;
    harnessSetMarkdown?: (markdown: string) => void;
    /** Answers of the confirmation the table tools ask through; true unless a test sets it. */
    harnessConfirmAnswer?: boolean;
    harnessModalOpen?: boolean;
    harnessFindBar?: FindReplaceBarHandle | null;
  }
}

const params = new URLSearchParams(window.location.search);
if (params.get('dark') === '1') document.documentElement.classList.add('dark');
const initialTheme = params.get('theme') ?? '';
const initialBody = params.get('sample') === '1' ? EDITOR_HARNESS_SAMPLE : (params.get('body') ?? '');
const confirmInHarness = (message: string) => Promise.resolve(window.harnessConfirmAnswer ?? window.confirm(message));

function Harness() {
  const [theme, setTheme] = useState(initialTheme);
  const [tableMenu, setTableMenu] = useState<TableMenuPosition | null>(null);
  const [pane, setPane] = useState<HTMLDivElement | null>(null);
  const findBar = useRef<FindReplaceBarHandle>(null);
  const editorRef = useRef<Editor | null>(null);
  // The pane's paste and copy paths, as the document editor wires them.
  const editor = useEditor({
    extensions: createEditorExtensions(texts.placeholder, { texts, errorText: () => undefined }),
    editorProps: {
      transformPastedHTML: cleanPastedHtml,
      handlePaste: (_view, event) => (editorRef.current ? pasteTabularClipboard(editorRef.current, event.clipboardData) : false),
      clipboardTextSerializer: (slice): string => (editorRef.current && tableClipboardMarkdown(editorRef.current, slice)) || '',
      handleDOMEvents: {
        contextmenu: (_view, event) => {
          const position: TableMenuPosition | null = editorRef.current ? openTableContextMenu(editorRef.current, event) : null;
          if (position) setTableMenu(position);
          return position !== null;
        },
      },
    },
    immediatelyRender: true,
  });
  editorRef.current = editor;

  useEffect(() => {
    if (!editor) return;
    if (initialBody) setMarkdown(editor, initialBody);
    window.harnessEditor = editor;
    window.harnessMarkdown = () => getMarkdown(editor);
    window.harnessRenderMath = renderMathInHtml;
    window.harnessSetMarkdown = (markdown) => setMarkdown(editor, markdown);
    window.harnessFindBar = findBar.current;
  }, [editor]);

  useEffect(() => {
    editor?.setOptions({ editorProps: { ...editor.options.editorProps, attributes: { class: editorProseClass(theme) } } });
  }, [editor, theme]);

  return (
    <div className="min-h-screen bg-[var(--background)] text-[var(--foreground)]">
      <style data-vantrel-document-theme="">{buildThemeCss(theme)}</style>
      <div className="mx-auto max-w-3xl px-6 py-4">
        <div ref={setPane}>
          <div className="flex items-start justify-end gap-2">
            <FindReplaceBar
              ref={findBar}
              editor={editor}
              title="A document title"
              root={pane}
              texts={texts.find}
              formatText={formatMessage}
              hasOpenModal={() => Boolean(window.harnessModalOpen)}
            />
            <ThemePicker value={theme} onChange={setTheme} texts={texts} />
          </div>
          <FormattingToolbar
            editor={editor}
            texts={texts.toolbar}
            registerOpenModal={() => () => undefined}
            renderTableInsert={(current, disabled) => (
              <TableInsertPicker editor={current} disabled={disabled} label={texts.toolbar.insertTable} texts={texts.table} formatText={formatMessage} />
            )}
            renderTableActions={(current, shown) => <TableToolbarActions editor={current} texts={texts.table} tabbable={shown} />}
          />
          <div className={theme ? THEMED_CLASS : ''}>
            <h1 className="vt-doc-title">A document title</h1>
            <EditorContent editor={editor} />
          </div>
          {editor && <TableContextToolbar editor={editor} texts={texts.table} formatText={formatMessage} confirm={confirmInHarness} />}
          {editor && tableMenu && <TableContextMenu editor={editor} position={tableMenu} texts={texts.table} onClose={() => setTableMenu(null)} />}
        </div>
      </div>
    </div>
  );
}

createRoot(document.getElementById('root')!).render(<Harness />);
