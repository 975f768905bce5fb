import type { Locale } from '../../../frame/i18n/locales';
import en from './en';
import fr from './fr';
import ja from './ja';
import type { TemplateBodies } from './types';
import zh from './zh';

export type { TemplateBodies } from './types';

export const TEMPLATE_BODIES: Record<Locale, TemplateBodies> = { en, zh, fr, ja };
