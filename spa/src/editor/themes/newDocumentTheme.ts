/** The theme the offline store gives a new document that asks for none. */
export const NEW_DESKTOP_DOCUMENT_THEME = 'minimal';
