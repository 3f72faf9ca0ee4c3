// The analysed pair at a glance: each trait's parent means, the predicted cross mean and its progeny spread,
// against what the pair's recorded offspring showed (loaded on demand with the charts).
import type { PredictionEntry } from '@/engine/types';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import { traitValue } from '@/services/line-trait-value';
import type { LineRecord } from '@/services/reference-types';
import { TRAITS } from '@/programme/traits';
import CrossStrips, { type CrossStrip } from '@/shell/charts/CrossStrips';
import { bandTallies } from './pair-evidence';

/** Progeny within two SDs of the cross mean: about 95% of them when the spread is normal. */
const SPREAD_SDS = 2;

function finite(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

export function crossStrips(
  lineA: LineRecord,
  lineB: LineRecord,
  entries: Readonly<Record<string, PredictionEntry>>,
  descendants: readonly LineRecord[] = [],
): (CrossStrip & { code: (typeof TRAITS)[number]['code']; sd: number | null })[] {
  return TRAITS.map((trait) => {
    const entry = entries[trait.code] as Partial<PredictionEntry> | undefined;
    const mean = finite(entry?.value);
    const sd = finite(entry?.progeny_sd);
    return {
      code: trait.code,
      label: trait.code,
      parentA: traitValue(lineA, trait.code),
      parentB: traitValue(lineB, trait.code),
      mean,
      sd,
      band: mean !== null && sd !== null ? ([mean - SPREAD_SDS * sd, mean + SPREAD_SDS * sd] as const) : null,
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
  const strips = crossStrips(lineA, lineB, entries, descendants);
  const tallies = bandTallies(
    descendants,
    Object.fromEntries(strips.map((strip) => [strip.code, strip.band])),
  );
  const title = t('Parents, cross mean and progeny spread');
  const band = (strip: (typeof strips)[number]) =>
    strip.band
      ? `${format.trait(strip.code, strip.band[0])}–${format.trait(strip.code, strip.band[1])}`
      : format.trait(strip.code, null);
  return (
    <div className="flex flex-col gap-1">
      <CrossStrips
        strips={strips}
        texts={{
          title,
          description: t('Use the arrow keys to read each trait.'),
          stripText: (index) => {
            const strip = strips[index];
            const trait = TRAITS[index];
            const text = t('{trait}: A {a} · B {b} · cross mean {mean} · progeny {band} {unit}', {
              trait: t(trait.name),
              a: format.trait(strip.code, strip.parentA),
              b: format.trait(strip.code, strip.parentB),
              mean: format.trait(strip.code, strip.mean),
              band: band(strip),
              unit: t(trait.unit),
            });
            const observed = strip.observed ?? [];
            if (observed.length === 0) return text;
            const values = observed.map((value) => format.trait(strip.code, value)).join(', ');
            return text + ' · ' + t('recorded offspring {values}', { values });
          },
          tick: (index, value) => format.trait(strips[index].code, value),
          table: {
            caption: title,
            columns: [
              t('Trait'),
              t('Parent A'),
              t('Parent B'),
              t('Cross mean'),
              t('Progeny SD'),
              t('Progeny range (± 2 SD)'),
            ],
            rows: strips.map((strip) => [
              strip.code,
              format.trait(strip.code, strip.parentA),
              format.trait(strip.code, strip.parentB),
              format.trait(strip.code, strip.mean),
              format.trait(strip.code, strip.sd),
              band(strip),
            ]),
          },
        }}
      />
      <p className="text-xs text-muted-foreground">
        {t(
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
