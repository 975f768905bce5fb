import type { TemplateId } from '../catalogue';

/** One language's template bodies: Markdown that may contain "{date}". */
export type TemplateBodies = Record<TemplateId, string>;
