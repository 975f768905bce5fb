import { Text as BaseText } from '@tiptap/extension-text';

// Text is written by the inline writer itself (escaping depends on its neighbours).
export const Text = BaseText;
