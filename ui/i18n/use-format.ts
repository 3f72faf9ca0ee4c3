// The formatting functions bound to the interface language, for views.
import { useMemo } from 'react';
import { useTraits } from '@/programme/trait-table-context';
import * as format from './format';
import type { NumberLocale } from './translate';
import { useTranslate } from './language';

export interface Formatter {
  locale: NumberLocale;
  number(value: unknown, decimals?: number): string;
  trait(code: string, value: unknown): string;
  score(value: unknown): string;
  count(value: unknown): string;
  percent(value: unknown): string;
  date(value: string | Date | null | undefined): string;
  dateTime(value: string | Date | null | undefined): string;
}

export function useFormat(): Formatter {
  const { locale } = useTranslate();
  const traits = useTraits();
  return useMemo(
    () => ({
      locale,
      number: (value, decimals) => format.formatNumber(value, locale, decimals),
      trait: (code, value) => format.formatTrait(code, value, locale, traits),
      score: (value) => format.formatScore(value, locale),
      count: (value) => format.formatCount(value, locale),
      percent: (value) => format.formatPercent(value, locale),
      date: (value) => format.formatDate(value, locale),
      dateTime: (value) => format.formatDateTime(value, locale),
    }),
    [locale, traits],
  );
}
