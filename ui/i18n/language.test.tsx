// Language and density providers: guarded hooks, only known values accepted, root attributes kept in sync.
import { act, render, renderHook, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { InterfaceDensityProvider, useInterfaceDensity } from '@/preferences/density';
import { LanguageProvider, useLanguage, useTranslate } from './language';

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

const both = ({ children }: { children: ReactNode }) => (
  <InterfaceDensityProvider>
    <LanguageProvider>{children}</LanguageProvider>
  </InterfaceDensityProvider>
);

describe('language and density providers', () => {
  it.each([
    ['useLanguage', () => useLanguage(), 'useLanguage requires LanguageProvider'],
    [
      'useInterfaceDensity',
      () => useInterfaceDensity(),
      'useInterfaceDensity requires InterfaceDensityProvider',
    ],
  ] as [string, () => unknown, string][])('%s fails outside its provider', (_name, hook, message) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => renderHook(hook)).toThrow(message);
  });

  it('starts from storage, replaces an invalid stored value at once and follows every change', () => {
    localStorage.setItem('tandura-language', 'indonesian');
    localStorage.setItem('tandura-interface-density', 'spacious');
    const { result } = renderHook(() => ({ ...useLanguage(), ...useInterfaceDensity(), ...useTranslate() }), {
      wrapper: both,
    });
    const root = document.documentElement;
    expect([root.lang, root.getAttribute('data-interface-density')]).toEqual(['id', 'comfortable']);
    expect(localStorage.getItem('tandura-interface-density')).toBe('comfortable');
    expect([result.current.t('Ready'), result.current.locale]).toEqual(['Siap', 'id-ID']);

    act(() => {
      result.current.setLanguage('English');
      result.current.setDensity('dense');
    });
    expect([result.current.language, result.current.density]).toEqual(['indonesian', 'comfortable']);

    act(() => {
      result.current.setLanguage('english');
      result.current.setDensity('compact');
    });
    expect([root.lang, root.getAttribute('data-interface-density')]).toEqual(['en', 'compact']);
    expect([result.current.t('Ready'), result.current.locale]).toEqual(['Ready', 'en-US']);
    expect(localStorage.getItem('tandura-language')).toBe('english');
    expect(localStorage.getItem('tandura-interface-density')).toBe('compact');
  });

  it('translates as English where no provider is mounted', () => {
    function Probe() {
      const { t, locale } = useTranslate();
      return <p>{`${t('Ready')} ${locale}`}</p>;
    }
    render(<Probe />);
    expect(screen.getByText('Ready en-US')).toBeInTheDocument();
  });
});
