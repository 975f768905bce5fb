import type { Editor } from '@tiptap/core';
import type {} from '@tiptap/starter-kit';
import type {} from '@tiptap/extension-task-list';
import {
  Bold,
  Code,
  Heading1,
  Heading2,
  Heading3,
  Italic,
  Link,
  List,
  ListOrdered,
  ListTodo,
  SquareCode,
  Strikethrough,
  TextQuote,
  type LucideIcon,
} from 'lucide-react';
import { Fragment, useEffect, useReducer, useState, type ReactNode } from 'react';
import type { ToolbarTexts } from '../services/editorTexts';
import { IconButton } from './IconButton';
import { LinkDialog } from './LinkDialog';
import { applyLinkAnswer, currentLinkAddress } from './linkCommands';
import { useToolbarVisibility } from './useToolbarVisibility';

export interface FormattingToolbarProps {
  editor: Editor | null;
  texts: ToolbarTexts;
  registerOpenModal: () => () => void;
  /** The table-size picker; shown in place of "Insert table", disabled while hidden or inside a table. */
  renderTableInsert?: (editor: Editor, disabled: boolean) => ReactNode;
  /** Row and column actions shown while the selection is inside a table; `shown` keeps them out of the tab order while hidden. */
  renderTableActions?: (editor: Editor, shown: boolean) => ReactNode;
}

interface ToolbarButton {
  key: keyof ToolbarTexts;
  icon: LucideIcon;
  isActive: (editor: Editor) => boolean;
  run: (editor: Editor) => void;
}

const MARKS: ToolbarButton[] = [
  { key: 'bold', icon: Bold, isActive: (e) => e.isActive('bold'), run: (e) => e.chain().focus().toggleBold().run() },
  { key: 'italic', icon: Italic, isActive: (e) => e.isActive('italic'), run: (e) => e.chain().focus().toggleItalic().run() },
  { key: 'strike', icon: Strikethrough, isActive: (e) => e.isActive('strike'), run: (e) => e.chain().focus().toggleStrike().run() },
  { key: 'code', icon: Code, isActive: (e) => e.isActive('code'), run: (e) => e.chain().focus().toggleCode().run() },
];

const HEADINGS: ToolbarButton[] = ([1, 2, 3] as const).map((level) => ({
  key: `heading${level}` as const,
  icon: [Heading1, Heading2, Heading3][level - 1],
  isActive: (e) => e.isActive('heading', { level }),
  run: (e) => e.chain().focus().toggleHeading({ level }).run(),
}));

const LISTS: ToolbarButton[] = [
  { key: 'bulletList', icon: List, isActive: (e) => e.isActive('bulletList'), run: (e) => e.chain().focus().toggleBulletList().run() },
  { key: 'orderedList', icon: ListOrdered, isActive: (e) => e.isActive('orderedList'), run: (e) => e.chain().focus().toggleOrderedList().run() },
  { key: 'taskList', icon: ListTodo, isActive: (e) => e.isActive('taskList'), run: (e) => e.chain().focus().toggleTaskList().run() },
];

const BLOCKS: ToolbarButton[] = [
  { key: 'blockquote', icon: TextQuote, isActive: (e) => e.isActive('blockquote'), run: (e) => e.chain().focus().toggleBlockquote().run() },
  { key: 'codeBlock', icon: SquareCode, isActive: (e) => e.isActive('codeBlock'), run: (e) => e.chain().focus().toggleCodeBlock().run() },
];

/** Re-renders on every editor transaction so pressed states follow the selection. */
function useEditorUpdates(editor: Editor | null): void {
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    if (!editor) return;
    editor.on('transaction', refresh);
    return () => {
      editor.off('transaction', refresh);
    };
  }, [editor]);
}

function Separator() {
  return <span aria-hidden="true" className="mx-1 h-5 w-px shrink-0 bg-neutral-200 dark:bg-neutral-700" />;
}

export function FormattingToolbar({ editor, texts, registerOpenModal, renderTableInsert, renderTableActions }: FormattingToolbarProps) {
  useEditorUpdates(editor);
  const { shown, handlers } = useToolbarVisibility();
  const [linkDraft, setLinkDraft] = useState<string | null>(null);
  const inTable = editor?.isActive('table') ?? false;

  const group = (buttons: ToolbarButton[]) =>
    buttons.map((button) => (
      <IconButton
        key={button.key}
        label={texts[button.key]}
        icon={button.icon}
        tabbable={shown}
        pressed={editor ? button.isActive(editor) : false}
        onPress={() => editor && button.run(editor)}
      />
    ));

  return (
    <div className="vt-formatting-toolbar sticky top-0 z-20 flex flex-col items-center" {...handlers}>
      <div
        aria-hidden="true"
        className={`mt-1 h-1 w-10 rounded-full transition-colors duration-150 ${shown ? 'bg-transparent' : 'bg-neutral-300 dark:bg-neutral-600'}`}
      />
      <div
        role="toolbar"
        aria-label={texts.hint}
        aria-hidden={!shown}
        data-shown={shown ? 'true' : 'false'}
        className={`flex max-w-full flex-wrap items-center gap-0.5 rounded-xl border border-neutral-200 bg-white/95 px-1.5 py-1 shadow-sm backdrop-blur transition duration-150 dark:border-neutral-700 dark:bg-neutral-900/95 ${
          shown ? 'translate-y-0 opacity-100' : 'pointer-events-none -translate-y-1 opacity-0'
        }`}
      >
        {group(MARKS)}
        <Separator />
        {group(HEADINGS)}
        <Separator />
        {group(LISTS)}
        {editor && renderTableInsert && <Fragment>{renderTableInsert(editor, !shown || inTable)}</Fragment>}
        {editor && inTable && renderTableActions && <Fragment>{renderTableActions(editor, shown)}</Fragment>}
        {group(BLOCKS)}
        <IconButton
          label={texts.link}
          icon={Link}
          tabbable={shown}
          pressed={editor?.isActive('link') ?? false}
          onPress={() => editor && setLinkDraft(currentLinkAddress(editor))}
        />
      </div>
      {editor && linkDraft !== null && (
        <LinkDialog
          initialValue={linkDraft}
          texts={texts}
          registerOpenModal={registerOpenModal}
          onAnswer={(answer) => {
            setLinkDraft(null);
            applyLinkAnswer(editor, answer);
          }}
        />
      )}
    </div>
  );
}
