// The one text lookup: English text as catalogue key, then `{name}` placeholders filled from the given values.
import type { Language } from '@/preferences/language';

export type TranslateValues = Readonly<Record<string, string | number>>;
export type NumberLocale = 'en-US' | 'id-ID';
/** A lookup bound to the interface language, as views get it from `useTranslate()`. */
export type Translate = (text: string, values?: TranslateValues) => string;

const placeholder = /\{([A-Za-z0-9_]+)\}/g;

export function translate(
  catalogue: ReadonlyMap<string, string>,
  language: Language,
  text: string,
  values?: TranslateValues,
): string {
  const shown = language === 'indonesian' ? (catalogue.get(text) ?? text) : text;
  if (!values) return shown;
  // One pass over the looked-up text only, so braces inside an inserted value are never expanded again.
  return shown.replace(placeholder, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

export function localeFor(language: Language): NumberLocale {
  return language === 'indonesian' ? 'id-ID' : 'en-US';
}
