// The analysed pair at a glance: each trait's parents' breeding values beside the predicted cross mean (their
// mean) and its progeny spread, against what the parents and the pair's recorded offspring showed (loaded on
// demand with the charts).
import type { LineBreedingValues } from '@/engine/breeding-values';
import type { PredictionEntry } from '@/engine/types';
import { useTranslate } from '@/i18n/language';
import { formatSpread } from '@/i18n/format';
import { useFormat } from '@/i18n/use-format';
import { traitValue } from '@/services/line-trait-value';
import type { LineRecord } from '@/services/reference-types';
import { traitLabel, type Trait } from '@/programme/traits';
import { useModelledTraits } from '@/programme/trait-table-context';
import CrossStrips, { type CrossStrip } from '@/shell/charts/CrossStrips';
import { useServices } from '@/shell/services-context';
import { useViewData } from '@/shell/view-data-loader';
import { bandTallies } from './pair-evidence';
import { progenyBand } from '../shared/spread-display';

function finite(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/**
 * One strip per modelled trait, in the programme's order. With the model's values of the parents, A and B are
 * those, like the cross mean they average, and their observed means are kept apart; without, A and B are the
 * observed means.
 */
export function crossStrips(
  traits: readonly Trait[],
  lineA: LineRecord,
  lineB: LineRecord,
  entries: Readonly<Record<string, PredictionEntry>>,
  descendants: readonly LineRecord[] = [],
  modelValues: LineBreedingValues | null = null,
): (CrossStrip & {
  trait: Trait;
  code: string;
  sd: number | null;
  observedA: number | null;
  observedB: number | null;
})[] {
  const modelled = (line: LineRecord, code: string) => finite(modelValues?.get(line.id)?.[code]);
  return traits.map((trait) => {
    const entry = entries[trait.code] as Partial<PredictionEntry> | undefined;
    const mean = finite(entry?.value);
    const sd = finite(entry?.progeny_sd);
    return {
      trait,
      code: trait.code,
      label: trait.code,
      parentA: modelValues ? modelled(lineA, trait.code) : traitValue(lineA, trait.code),
      parentB: modelValues ? modelled(lineB, trait.code) : traitValue(lineB, trait.code),
      observedA: traitValue(lineA, trait.code),
      observedB: traitValue(lineB, trait.code),
      mean,
      sd,
      band: mean !== null && sd !== null ? progenyBand(trait, mean, sd) : null,
      observed: descendants
        .map((line) => traitValue(line, trait.code))
        .filter((value): value is number => value !== null),
    };
  });
}

export default function CrossPlot({
  lineA,
  lineB,
  entries,
  descendants,
}: {
  lineA: LineRecord;
  lineB: LineRecord;
  entries: Readonly<Record<string, PredictionEntry>>;
  /** The pair's recorded offspring in the pedigree. */
  descendants: readonly LineRecord[];
}) {
  const { t } = useTranslate();
  const format = useFormat();
  const traits = useModelledTraits();
  const { engine } = useServices();
  // Null: this client or engine cannot give them, and the observed means stand in.
  const { data, error } = useViewData(
    () => (engine.breedingValues ? engine.breedingValues([lineA.id, lineB.id]) : Promise.resolve(null)),
    [engine, lineA.id, lineB.id],
  );
  // Until they come (or when they cannot), the parents are placed by their observed means, and said so.
  const modelValues = error === undefined ? (data ?? null) : null;
  const byModel = modelValues !== null;
  const strips = crossStrips(traits, lineA, lineB, entries, descendants, modelValues);
  const tallies = bandTallies(
    descendants,
    Object.fromEntries(strips.map((strip) => [strip.code, strip.band])),
    traits,
  );
  const value = (strip: (typeof strips)[number], figure: number | null) =>
    format.number(figure, strip.trait.decimals);
  const title = t('Parents, cross mean and progeny spread');
  const band = (strip: (typeof strips)[number]) =>
    strip.band ? `${value(strip, strip.band[0])}–${value(strip, strip.band[1])}` : value(strip, null);
  return (
    <div className="flex flex-col gap-1">
      <CrossStrips
        strips={strips}
        texts={{
          title,
          description: t('Use the arrow keys to read each trait.'),
          stripText: (index) => {
            const strip = strips[index];
            const text = t('{trait}: A {a} · B {b} · cross mean {mean} · progeny {band} {unit}', {
              trait: traitLabel(t, strip.trait, 'name'),
              a: value(strip, strip.parentA),
              b: value(strip, strip.parentB),
              mean: value(strip, strip.mean),
              band: band(strip),
              unit: traitLabel(t, strip.trait, 'unit'),
            });
            const parents = byModel
              ? text +
                ' · ' +
                t('observed A {a} · B {b}', {
                  a: value(strip, strip.observedA),
                  b: value(strip, strip.observedB),
                })
              : text;
            const observed = strip.observed ?? [];
            if (observed.length === 0) return parents;
            const values = observed.map((figure) => value(strip, figure)).join(', ');
            return parents + ' · ' + t('recorded offspring {values}', { values });
          },
          tick: (index, figure) => value(strips[index], figure),
          table: {
            caption: title,
            columns: [
              t('Trait'),
              byModel ? t('Parent A breeding value') : t('Parent A'),
              byModel ? t('Parent B breeding value') : t('Parent B'),
              t('Cross mean'),
              t('Progeny SD'),
              t('Progeny range (± 2 SD)'),
              ...(byModel ? [t('Parent A observed mean'), t('Parent B observed mean')] : []),
            ],
            rows: strips.map((strip) => [
              strip.code,
              value(strip, strip.parentA),
              value(strip, strip.parentB),
              value(strip, strip.mean),
              formatSpread(strip.sd, format.locale, strip.trait.decimals),
              band(strip),
              ...(byModel ? [value(strip, strip.observedA), value(strip, strip.observedB)] : []),
            ]),
          },
        }}
      />
      <p className="text-xs text-muted-foreground">
        {byModel
          ? t(
              'A and B: the parents’ breeding values, whose mean is the predicted cross mean (diamond). Band: where about 95% of the progeny are expected (± 2 SD). The parents’ observed means are in the table.',
            )
          : t(
              'A and B: the parents’ recorded means. Diamond: the predicted cross mean. Band: where about 95% of the progeny are expected (± 2 SD).',
            )}
        {descendants.length > 0 &&
          ' ' + t('Circles: the observed means of the lines this pair has already produced.')}
      </p>
      {tallies.length > 0 && (
        <ul aria-label={t('Recorded descendants against the predicted band')} className="text-sm">
          {tallies.map((tally) => (
            <li key={tally.code}>
              {t('{trait}: {inside} of {observed} recorded descendants fall inside the predicted band.', {
                trait: tally.code,
                inside: format.count(tally.inside),
                observed: format.count(tally.observed),
              })}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
