// Each trait's distribution over all lines with the selected line marked (loaded on demand with the charts).
import { useMemo } from 'react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import type { LineRecord } from '@/services/reference-types';
import { TRAITS, type TraitCode } from '@/programme/traits';
import Histogram from '@/shell/charts/Histogram';
import { histogramBins, type Bin } from '@/shell/charts/histogram-bins';
import { traitValue } from '@/services/line-trait-value';

function traitBins(lines: readonly LineRecord[]): Record<TraitCode, Bin[]> {
  const values: Record<TraitCode, number[]> = { GY: [], DTF: [], NO: [], LB: [] };
  for (const line of lines) {
    for (const trait of TRAITS) {
      const value = traitValue(line, trait.code);
      if (value !== null) values[trait.code].push(value);
    }
  }
  return {
    GY: histogramBins(values.GY),
    DTF: histogramBins(values.DTF),
    NO: histogramBins(values.NO),
    LB: histogramBins(values.LB),
  };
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
  const bins = useMemo(() => traitBins(lines), [lines]);
  return (
    <div className="flex flex-col gap-3">
      {TRAITS.map((trait) => {
        const value = traitValue(line, trait.code);
        const unit = t(trait.unit);
        const range = (bin: Bin) =>
          `${format.trait(trait.code, bin.from)}–${format.trait(trait.code, bin.to)} ${unit}`;
        const title = t('Distribution of {trait}', { trait: `${t(trait.name)} (${trait.code})` });
        return (
          <div key={trait.code}>
            <p className="text-xs font-medium">
              {t(trait.name)} <span className="text-muted-foreground">({trait.code})</span>
            </p>
            <Histogram
              bins={bins[trait.code]}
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
                  rows: bins[trait.code].map((bin) => [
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
