// Stored preferences, language and density: validation, defaults, and storage that fails.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LANGUAGE } from './language';
import { DENSITY } from './density';
import { applyPreference, readPreference } from './stored-preference';

const readLanguage = () => readPreference(LANGUAGE);
const readInterfaceDensity = () => readPreference(DENSITY);
const applyLanguage = (value: 'english' | 'indonesian') => applyPreference(LANGUAGE, value);
const applyInterfaceDensity = (value: 'compact' | 'comfortable') => applyPreference(DENSITY, value);

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('stored preferences', () => {
  it.each([
    ['indonesian', 'indonesian'],
    ['english', 'english'],
    ['English', 'english'],
    ['Indonesian', 'english'],
    ['', 'english'],
  ])('a stored language %j reads as %s', (stored, expected) => {
    localStorage.setItem('tandura-language', stored);
    expect(readLanguage()).toBe(expected);
  });

  it.each([
    ['compact', 'compact'],
    ['comfortable', 'comfortable'],
    ['dense', 'comfortable'],
    ['Compact', 'comfortable'],
  ])('a stored density %j reads as %s', (stored, expected) => {
    localStorage.setItem('tandura-interface-density', stored);
    expect(readInterfaceDensity()).toBe(expected);
  });

  it('missing values read as the defaults', () => {
    expect([readLanguage(), readInterfaceDensity()]).toEqual(['english', 'comfortable']);
  });

  it('unreadable and unwritable storage gives the defaults and still applies values to the page', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect([readLanguage(), readInterfaceDensity()]).toEqual(['english', 'comfortable']);
    expect(() => applyLanguage('indonesian')).not.toThrow();
    expect(() => applyInterfaceDensity('compact')).not.toThrow();
    expect(document.documentElement.lang).toBe('id');
    expect(document.documentElement.getAttribute('data-interface-density')).toBe('compact');
  });

  it('applying a value writes it back under its key', () => {
    applyLanguage('indonesian');
    applyInterfaceDensity('compact');
    expect(localStorage.getItem('tandura-language')).toBe('indonesian');
    expect(localStorage.getItem('tandura-interface-density')).toBe('compact');
  });
});
