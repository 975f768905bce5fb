export { buildTemplateDocument, templateDateText } from './buildTemplateDocument';
export { DOCUMENT_TEMPLATES, getDocumentTemplate, TEMPLATE_CATEGORIES, TEMPLATE_IDS } from './catalogue';
export type { DocumentTemplate, TemplateCategory, TemplateId } from './catalogue';
export { DocumentTemplateDialog } from './DocumentTemplateDialog';
export type { DocumentTemplateDialogProps } from './DocumentTemplateDialog';
