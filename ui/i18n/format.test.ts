import { describe, expect, it } from 'vitest';
import { SAMPLE_TRAITS, traitsFromTable } from '@/programme/traits';
import { OTHER_TRAIT_TABLE } from '@/test-support/fake-engine';
import {
  formatCount,
  formatDate,
  formatDateTime,
  formatNumber,
  formatScore,
  formatSpread,
  formatTrait,
  traitDecimals,
} from './format';

describe('formatting numbers for people', () => {
  it.each([
    // The raw values users saw before, each with its trait's decimals and both languages' marks.
    ['GY', 10509.1904, '10,509', '10.509'],
    ['GY', 9209.333, '9,209', '9.209'],
    ['DTF', 96.66666666666667, '96.7', '96,7'],
    ['NO', 102.22222222222223, '102.2', '102,2'],
    ['LB', 19000, '19,000.0', '19.000,0'],
    ['LB', -0.04, '0.0', '0,0'],
    ['LB', -1.25, '-1.3', '-1,3'],
  ])('writes %s %s as %s / %s', (code, value, english, indonesian) => {
    expect(formatTrait(code, value, 'en-US', SAMPLE_TRAITS)).toBe(english);
    expect(formatTrait(code, value, 'id-ID', SAMPLE_TRAITS)).toBe(indonesian);
  });

  it('keeps scores at four decimals, counts whole, and typed values at up to three', () => {
    expect(formatScore(0.98765, 'en-US')).toBe('0.9877');
    expect(formatScore(0.5, 'id-ID')).toBe('0,5000');
    expect(formatCount(19000, 'id-ID')).toBe('19.000');
    expect(formatNumber(0.12345, 'en-US')).toBe('0.123');
    expect(formatNumber(2, 'en-US')).toBe('2');
  });

  it.each([
    // A spread below the trait's last place gains the places that keep it from reading 0; zero stays 0.
    [0.38, 0, '0.4', '0,4'],
    [0.04, 0, '0.04', '0,04'],
    [2.2, 0, '2', '2'],
    [0.38, 1, '0.4', '0,4'],
    [0, 0, '0', '0'],
    [null, 0, '—', '—'],
  ])('writes a progeny SD of %s at %s decimals as %s / %s', (value, decimals, english, indonesian) => {
    expect(formatSpread(value, 'en-US', decimals)).toBe(english);
    expect(formatSpread(value, 'id-ID', decimals)).toBe(indonesian);
  });

  it.each([null, undefined, Number.NaN, Number.POSITIVE_INFINITY, '12'])('shows %s as missing', (value) => {
    expect(formatTrait('GY', value, 'en-US', SAMPLE_TRAITS)).toBe('—');
  });

  it('gives a code it does not know the widest trait decimals rather than none', () => {
    expect(traitDecimals('XYZ', SAMPLE_TRAITS)).toBe(1);
  });

  it('takes the decimals from the programme’s own traits', () => {
    const traits = traitsFromTable(
      OTHER_TRAIT_TABLE.map((entry) => ({ ...entry, decimals: entry.code === 'HR' ? 2 : 0 })),
    );
    expect(formatTrait('PH', 104.46, 'en-US', traits)).toBe('104');
    expect(formatTrait('HR', 61.234, 'en-US', traits)).toBe('61.23');
    expect(formatTrait('GY', 9209.333, 'en-US', traits)).toBe('9,209.33');
  });
});

describe('formatting dates for people', () => {
  it.each([
    ['en-US', 'Dec 15, 2026', 'Dec 15, 2026, 1:05 PM', 'Mar 2, 2027'],
    ['id-ID', '15 Des 2026', '15 Des 2026, 13.05', '2 Mar 2027'],
  ] as const)('writes one date form in %s', (locale, day, dayAndTime, singleDigitDay) => {
    expect(formatDate('2026-12-15', locale)).toBe(day);
    // A timestamp at local noon is the same day in every time zone the test may run in.
    expect(formatDate(new Date(2026, 11, 15, 12), locale)).toBe(day);
    expect(formatDateTime(new Date(2026, 11, 15, 13, 5), locale)).toBe(dayAndTime);
    // Day before month in Bahasa Indonesia, month before day in English, whatever the digits.
    expect(formatDate('2027-03-02', locale)).toBe(singleDigitDay);
  });

  it.each(['', null, 'not a date'])('shows %j as missing', (value) => {
    expect(formatDate(value, 'en-US')).toBe('—');
  });
});
