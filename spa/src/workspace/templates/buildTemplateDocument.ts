import { DATE_LOCALE_TAGS, type Locale } from '../../frame/i18n/locales';
import { TEMPLATE_BODIES } from './bodies';
import { getDocumentTemplate } from './catalogue';

const DATE_PLACEHOLDER = /\{date\}/g;

/** The creation date as a template writes it: numeric year, long month, numeric day. */
export function templateDateText(locale: Locale, date: Date): string {
  return new Intl.DateTimeFormat(DATE_LOCALE_TAGS[locale], { year: 'numeric', month: 'long', day: 'numeric' }).format(date);
}

/** The title and Markdown body of a new document made from a template in the given language. */
export function buildTemplateDocument(id: string, locale: Locale, date: Date = new Date()): { title: string; content: string } {
  const template = getDocumentTemplate(id);
  const dateText = templateDateText(locale, date);
  const fill = (text: string) => text.replace(DATE_PLACEHOLDER, dateText);
  return { title: fill(template.titles[locale]), content: fill(TEMPLATE_BODIES[locale][template.id]).trim() };
}
