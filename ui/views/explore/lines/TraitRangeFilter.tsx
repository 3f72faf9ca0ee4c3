// Per-trait range filters of the Line Explorer, behind one button that says how many are set.
import { useState } from 'react';
import { useTranslate } from '@/i18n/language';
import { useTraits } from '@/programme/trait-table-context';
import { traitLabel, type TraitCode } from '@/programme/traits';
import { Button } from '@/shell/ui/button';
import { Input } from '@/shell/ui/input';
import { Popover, PopoverContent, PopoverTrigger } from '@/shell/ui/popover';
import type { LineFilters, TraitRange } from './line-filters';

function bound(raw: string): number | null {
  // Both decimal marks are accepted whatever the language: a breeder types what their keyboard gives.
  const value = Number(raw.trim().replace(',', '.'));
  return raw.trim() === '' || !Number.isFinite(value) ? null : value;
}

export function TraitRangeFilter({
  ranges,
  onChange,
}: {
  ranges: LineFilters['ranges'];
  onChange: (ranges: LineFilters['ranges']) => void;
}) {
  const { t } = useTranslate();
  const traits = useTraits();
  // The fields keep what is typed ("8," is not a number yet); clearing starts them afresh.
  const [clears, setClears] = useState(0);
  const set = traits.filter((trait) => {
    const range = ranges[trait.code];
    return range && (range.min !== null || range.max !== null);
  }).length;
  const change = (code: TraitCode, patch: Partial<TraitRange>) =>
    onChange({ ...ranges, [code]: { min: null, max: null, ...ranges[code], ...patch } });
  return (
    <Popover>
      <PopoverTrigger asChild>
        <Button variant="outline">
          {t('Trait ranges')}
          {set > 0 && (
            <span className="rounded-full bg-primary px-1.5 text-xs text-primary-foreground tabular-nums">
              {set}
            </span>
          )}
        </Button>
      </PopoverTrigger>
      <PopoverContent className="w-96 max-w-[calc(100vw-2rem)]">
        <fieldset
          key={clears}
          className="grid grid-cols-[1fr_5rem_5rem] items-center gap-x-2 gap-y-2 text-sm"
        >
          <legend className="section-caption mb-2">{t('Trait ranges')}</legend>
          <span />
          <span className="text-xs text-muted-foreground">{t('Minimum')}</span>
          <span className="text-xs text-muted-foreground">{t('Maximum')}</span>
          {traits.map((trait) => (
            <RangeRow
              key={trait.code}
              label={`${traitLabel(t, trait, 'name')} (${trait.code})`}
              range={ranges[trait.code]}
              onChange={(patch) => change(trait.code, patch)}
            />
          ))}
        </fieldset>
        <Button
          variant="ghost"
          size="sm"
          className="mt-3"
          disabled={set === 0}
          onClick={() => {
            onChange({});
            setClears((count) => count + 1);
          }}
        >
          {t('Clear')}
        </Button>
      </PopoverContent>
    </Popover>
  );
}

function RangeRow({
  label,
  range,
  onChange,
}: {
  label: string;
  range: TraitRange | undefined;
  onChange: (patch: Partial<TraitRange>) => void;
}) {
  const { t } = useTranslate();
  return (
    <>
      <span className="leading-tight">{label}</span>
      <Input
        inputMode="decimal"
        aria-label={`${label} ${t('Minimum')}`}
        defaultValue={range?.min ?? ''}
        onChange={(event) => onChange({ min: bound(event.target.value) })}
      />
      <Input
        inputMode="decimal"
        aria-label={`${label} ${t('Maximum')}`}
        defaultValue={range?.max ?? ''}
        onChange={(event) => onChange({ max: bound(event.target.value) })}
      />
    </>
  );
}
