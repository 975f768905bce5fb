import { getSchema } from '@tiptap/core';
import { createEditorExtensions } from '../extensions';
import { warmUpMarkdownReading } from './readerWarmUp';

/** Warms the Markdown reader up for the document editor's schema; loaded with the editor's code. */
export function warmUpEditorReading(): void {
  warmUpMarkdownReading(getSchema(createEditorExtensions('')));
}
