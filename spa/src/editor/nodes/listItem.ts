import { ListItem as BaseListItem, ListKeymap } from '@tiptap/extension-list';

// Items are written by their list, which knows the marker and the spacing.
export const ListItem = BaseListItem;
export { ListKeymap };
