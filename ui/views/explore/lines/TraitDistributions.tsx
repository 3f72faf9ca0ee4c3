// Each trait's distribution over all lines with the selected line marked (loaded on demand with the charts).
import { useMemo } from 'react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import type { LineRecord } from '@/services/reference-types';
import { useTraits } from '@/programme/trait-table-context';
import { traitLabel, type Trait, type TraitCode } from '@/programme/traits';
import Histogram from '@/shell/charts/Histogram';
import { histogramBins, type Bin } from '@/shell/charts/histogram-bins';
import { traitValue } from '@/services/line-trait-value';

function traitBins(lines: readonly LineRecord[], traits: readonly Trait[]): Map<TraitCode, Bin[]> {
  const values = new Map<TraitCode, number[]>(traits.map((trait) => [trait.code, []]));
  for (const line of lines) {
    for (const trait of traits) {
      const value = traitValue(line, trait.code);
      if (value !== null) values.get(trait.code)!.push(value);
    }
  }
  return new Map([...values].map(([code, found]) => [code, histogramBins(found)]));
}

export default function TraitDistributions({
  line,
  lines,
}: {
  line: LineRecord;
  lines: readonly LineRecord[];
}) {
  const { t } = useTranslate();
  const format = useFormat();
  const traits = useTraits();
  const bins = useMemo(() => traitBins(lines, traits), [lines, traits]);
  return (
    <div className="flex flex-col gap-3">
      {traits.map((trait) => {
        const value = traitValue(line, trait.code);
        const unit = traitLabel(t, trait, 'unit');
        const name = traitLabel(t, trait, 'name');
        const shown = bins.get(trait.code) ?? [];
        const range = (bin: Bin) =>
          `${format.trait(trait.code, bin.from)}–${format.trait(trait.code, bin.to)} ${unit}`;
        const title = t('Distribution of {trait}', { trait: `${name} (${trait.code})` });
        return (
          <div key={trait.code}>
            <p className="text-xs font-medium">
              {name} <span className="text-muted-foreground">({trait.code})</span>
            </p>
            <Histogram
              bins={shown}
              marked={value}
              texts={{
                title,
                description: t('Use the arrow keys to read the bars.'),
                binText: (bin) =>
                  t('{range}: {count} lines', { range: range(bin), count: format.count(bin.count) }),
                markText:
                  value === null
                    ? null
                    : t('This line: {value}', { value: `${format.trait(trait.code, value)} ${unit}` }),
                tick: (tick) => format.trait(trait.code, tick),
                table: {
                  caption: title,
                  columns: [t('From'), t('To'), t('Lines')],
                  rows: shown.map((bin) => [
                    format.trait(trait.code, bin.from),
                    format.trait(trait.code, bin.to),
                    format.count(bin.count),
                  ]),
                },
              }}
            />
          </div>
        );
      })}
    </div>
  );
}
