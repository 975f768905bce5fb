import type { Extensions } from '@tiptap/core';
import { Placeholder } from '@tiptap/extension-placeholder';
import { Typography } from '@tiptap/extension-typography';
import { Dropcursor, Gapcursor, TrailingNode, UndoRedo } from '@tiptap/extensions';
import { MarkdownBridge } from './markdown/bridge';
import { Bold } from './marks/bold';
import { Code } from './marks/code';
import { Italic } from './marks/italic';
import { Link } from './marks/link';
import { Strike } from './marks/strike';
import { Underline } from './marks/underline';
import { BlockMath } from './nodes/blockMath';
import { Blockquote } from './nodes/blockquote';
import { BulletList } from './nodes/bulletList';
import { CodeBlock } from './nodes/codeBlock';
import { Document } from './nodes/document';
import { FrontMatter } from './nodes/frontMatter';
import { HardBreak } from './nodes/hardBreak';
import { Heading } from './nodes/heading';
import { HorizontalRule } from './nodes/horizontalRule';
import { Image } from './nodes/image';
import { InlineMath } from './nodes/inlineMath';
import { ListItem, ListKeymap } from './nodes/listItem';
import { OrderedList } from './nodes/orderedList';
import { Paragraph } from './nodes/paragraph';
import { Table, TableCell, TableHeader, TableRow } from './nodes/table';
import { TaskItem } from './nodes/taskItem';
import { TaskList } from './nodes/taskList';
import { Text } from './nodes/text';
import { PageSearch } from './search/pageSearch';
import { TableInputRules } from './tables/tableInputRules';
import type { EditorSurfaceServices } from './services/editorServices';
import { createSurfaceExtensions } from './surfaceExtensions';

export const UNDO_DEPTH = 100;
export const UNDO_NEW_GROUP_DELAY_MS = 500;

/**
 * The one editor configuration for every view of a document body. The order is also the
 * precedence of keyboard bindings and paste handlers.
 */
export function createEditorExtensions(placeholder: string, surface?: EditorSurfaceServices): Extensions {
  // Views that edit or show a body interactively hand in their services; without them the plain nodes serve.
  const views = surface ? createSurfaceExtensions(surface) : null;
  return [
    // Basic nodes and marks with cursors, history, list keys and the trailing paragraph.
    Document,
    Paragraph,
    Text,
    Heading,
    Blockquote,
    BulletList,
    OrderedList,
    ListItem,
    HardBreak,
    HorizontalRule,
    FrontMatter,
    Bold,
    Italic,
    Strike,
    Link,
    Underline,
    Dropcursor,
    Gapcursor,
    UndoRedo.configure({ depth: UNDO_DEPTH, newGroupDelay: UNDO_NEW_GROUP_DELAY_MS }),
    ListKeymap,
    TrailingNode,
    Code,
    ...(views ? [views.inlineCodeBacktick, views.taskItemInBulletList] : []),
    PageSearch,
    views?.codeBlock ?? CodeBlock,
    TaskList,
    TaskItem,
    Table,
    TableRow,
    TableHeader,
    TableCell,
    TableInputRules,
    views?.image ?? Image,
    views?.inlineMath ?? InlineMath,
    views?.blockMath ?? BlockMath,
    views?.typography ?? Typography,
    Placeholder.configure({ placeholder }),
    MarkdownBridge,
  ];
}
