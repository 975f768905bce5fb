import type { Locale } from './locales';
import en, { type Dictionary } from './locales/en';
import fr from './locales/fr';
import ja from './locales/ja';
import zh from './locales/zh';

export type { Dictionary };

export const dictionaries: Record<Locale, Dictionary> = { en, zh, fr, ja };
