// The language preference: stored under tandura-language, shown as the root's `lang`.
import type { PreferenceRule } from './stored-preference';

export type Language = 'english' | 'indonesian';

export const LANGUAGE: PreferenceRule<Language> = {
  key: 'tandura-language',
  values: ['english', 'indonesian'],
  fallback: 'english',
  show: (language) => {
    document.documentElement.lang = language === 'indonesian' ? 'id' : 'en';
  },
};
