// Current language for the whole interface, with the translate operation and the number/date locale.
import {
  createContext,
  useCallback,
  useContext,
  useLayoutEffect,
  useMemo,
  useState,
  type ReactNode,
} from 'react';
import { catalogue } from './catalogue';
import { applyLanguage, isLanguage, readLanguage, type Language } from './preferences';
import { localeFor, translate, type NumberLocale, type TranslateValues } from './translate';

export type { Language } from './preferences';
export type { TranslateValues, NumberLocale } from './translate';

interface LanguageContextValue {
  language: Language;
  setLanguage: (value: string) => void;
}

const LanguageContext = createContext<LanguageContextValue | null>(null);

export function LanguageProvider({ children }: { children: ReactNode }) {
  const [language, setLanguageState] = useState<Language>(readLanguage);

  // Layout effect: the root's `lang` is right before the browser paints the new texts.
  useLayoutEffect(() => applyLanguage(language), [language]);

  const setLanguage = useCallback((value: string) => {
    if (isLanguage(value)) setLanguageState(value);
  }, []);

  const value = useMemo(() => ({ language, setLanguage }), [language, setLanguage]);
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}

export function useLanguage(): LanguageContextValue {
  const context = useContext(LanguageContext);
  if (!context) throw new Error('useLanguage requires LanguageProvider');
  return context;
}

export interface Translator {
  t: (text: string, values?: TranslateValues) => string;
  locale: NumberLocale;
}

/** Outside a LanguageProvider (isolated component tests) this translates as English rather than failing. */
export function useTranslate(): Translator {
  const language = useContext(LanguageContext)?.language ?? 'english';
  return useMemo(
    () => ({
      t: (text: string, values?: TranslateValues) => translate(catalogue, language, text, values),
      locale: localeFor(language),
    }),
    [language],
  );
}
