// Reads, validates and writes the stored language and density; storage that fails is treated as empty.
export type Language = 'english' | 'indonesian';
export type InterfaceDensity = 'compact' | 'comfortable';

export const LANGUAGES: readonly Language[] = ['english', 'indonesian'];
export const LANGUAGE_LABELS: Readonly<Record<Language, string>> = {
  english: 'English',
  indonesian: 'Bahasa Indonesia',
};
export const INTERFACE_DENSITIES: readonly InterfaceDensity[] = ['compact', 'comfortable'];

export const LANGUAGE_KEY = 'tandura-language';
export const DENSITY_KEY = 'tandura-interface-density';
export const THEME_KEY = 'tandura-theme';

export const DEFAULT_LANGUAGE: Language = 'english';
export const DEFAULT_DENSITY: InterfaceDensity = 'comfortable';

export function isLanguage(value: unknown): value is Language {
  return typeof value === 'string' && (LANGUAGES as readonly string[]).includes(value);
}

export function isInterfaceDensity(value: unknown): value is InterfaceDensity {
  return typeof value === 'string' && (INTERFACE_DENSITIES as readonly string[]).includes(value);
}

function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // The preference then lasts only for this page's life.
  }
}

export function readLanguage(): Language {
  const stored = readStored(LANGUAGE_KEY);
  return isLanguage(stored) ? stored : DEFAULT_LANGUAGE;
}

export function readInterfaceDensity(): InterfaceDensity {
  const stored = readStored(DENSITY_KEY);
  return isInterfaceDensity(stored) ? stored : DEFAULT_DENSITY;
}

export function htmlLangFor(language: Language): 'en' | 'id' {
  return language === 'indonesian' ? 'id' : 'en';
}

/** Sets the root's `lang` and stores the value, which also replaces an invalid stored value. */
export function applyLanguage(language: Language): void {
  document.documentElement.lang = htmlLangFor(language);
  writeStored(LANGUAGE_KEY, language);
}

export function applyInterfaceDensity(density: InterfaceDensity): void {
  document.documentElement.setAttribute('data-interface-density', density);
  writeStored(DENSITY_KEY, density);
}
