// A page that mounts the writing surface alone, for browser tests and theme screenshots.
import type { Editor } from '@tiptap/core';
import { EditorContent, useEditor } from '@tiptap/react';
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import '../src/styles.css';
import { createEditorExtensions } from '../src/editor/extensions';
import { getMarkdown, setMarkdown } from '../src/editor/markdown/bridge';
import { renderMathInHtml } from '../src/editor/math/renderMath';
import { cleanPastedHtml } from '../src/editor/paste/cleanPastedHtml';
import { buildThemeCss } from '../src/editor/themes/buildThemeCss';
import { THEMED_CLASS, editorProseClass } from '../src/editor/themes/documentThemes';
import { ThemePicker } from '../src/editor/themes/ThemePicker';
import { FormattingToolbar } from '../src/editor/toolbar/FormattingToolbar';
import texts from '../src/frame/i18n/locales/en/editor';
import { EDITOR_HARNESS_SAMPLE } from './editorHarnessSample';

declare global {
  interface Window {
    harnessEditor?: Editor;
    harnessMarkdown?: () => string;
    harnessRenderMath?: typeof renderMathInHtml;
  }
}

const params = new URLSearchParams(window.location.search);
if (params.get('dark') === '1') document.documentElement.classList.add('dark');
const initialTheme = params.get('theme') ?? '';
const initialBody = params.get('sample') === '1' ? EDITOR_HARNESS_SAMPLE : '';

function Harness() {
  const [theme, setTheme] = useState(initialTheme);
  const editor = useEditor({
    extensions: createEditorExtensions(texts.placeholder, { texts, errorText: () => undefined }),
    editorProps: { transformPastedHTML: cleanPastedHtml },
    immediatelyRender: true,
  });

  useEffect(() => {
    if (!editor) return;
    if (initialBody) setMarkdown(editor, initialBody);
    window.harnessEditor = editor;
    window.harnessMarkdown = () => getMarkdown(editor);
    window.harnessRenderMath = renderMathInHtml;
  }, [editor]);

  useEffect(() => {
    editor?.setOptions({ editorProps: { ...editor.options.editorProps, attributes: { class: editorProseClass(theme) } } });
  }, [editor, theme]);

  return (
    <div className="min-h-screen bg-[var(--background)] text-[var(--foreground)]">
      <style data-vantrel-document-theme="">{buildThemeCss(theme)}</style>
      <div className="mx-auto max-w-3xl px-6 py-4">
        <div className="flex justify-end">
          <ThemePicker value={theme} onChange={setTheme} texts={texts} />
        </div>
        <FormattingToolbar editor={editor} texts={texts.toolbar} registerOpenModal={() => () => undefined} />
        <div className={theme ? THEMED_CLASS : ''}>
          <h1 className="vt-doc-title">A document title</h1>
          <EditorContent editor={editor} />
        </div>
      </div>
    </div>
  );
}

createRoot(document.getElementById('root')!).render(<Harness />);
