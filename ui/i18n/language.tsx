// (stub until localisation lands) Current language, translate and number locale.
import type { ReactNode } from 'react';

export type Language = 'english' | 'indonesian';
export type TranslateValues = Record<string, string | number>;

export function LanguageProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

export function useLanguage(): { language: Language; setLanguage: (value: string) => void } {
  return { language: 'english', setLanguage: () => {} };
}

export function useTranslate(): { t: (text: string, values?: TranslateValues) => string; locale: 'en-US' | 'id-ID' } {
  return {
    t: (text, values) => text.replace(/\{(\w+)\}/g, (m, k: string) => (values && k in values ? String(values[k]) : m)),
    locale: 'en-US',
  };
}
