// Current language for the whole interface, with the translate operation and the number/date locale.
import { useMemo } from 'react';
import { createPreference } from '@/preferences/stored-preference';
import { catalogue } from './catalogue';
import { LANGUAGE, type Language } from '@/preferences/language';
import { localeFor, translate, type NumberLocale, type Translate, type TranslateValues } from './translate';

export type { Language } from '@/preferences/language';
export type { TranslateValues, NumberLocale } from './translate';

const language = createPreference(LANGUAGE, { provider: 'LanguageProvider', hook: 'useLanguage' });

export const LanguageProvider = language.Provider;

export function useLanguage(): { language: Language; setLanguage: (value: string) => void } {
  const { value, setValue } = language.usePreference();
  return { language: value, setLanguage: setValue };
}

export interface Translator {
  t: Translate;
  locale: NumberLocale;
}

/** Outside a LanguageProvider (isolated component tests) this translates as English rather than failing. */
export function useTranslate(): Translator {
  const current = language.usePreferenceIfProvided() ?? 'english';
  return useMemo(
    () => ({
      t: (text: string, values?: TranslateValues) => translate(catalogue, current, text, values),
      locale: localeFor(current),
    }),
    [current],
  );
}
