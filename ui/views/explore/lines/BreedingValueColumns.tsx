// Line Explorer's optional breeding-value columns: the model's own value per modelled trait, asked of the
// engine for the lines of the page shown only.
import type { LineBreedingValues } from '@/engine/breeding-values';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import { useModelledTraits } from '@/programme/trait-table-context';
import type { LineRecord } from '@/services/reference-types';
import { useServices } from '@/shell/services-context';
import { TableCell, TableHead } from '@/shell/ui/table';
import { useViewData } from '@/shell/view-data-loader';

/** The page's values while the columns are shown; null otherwise, or when the engine cannot give them. */
export function usePageBreedingValues(
  rows: readonly LineRecord[],
  shown: boolean,
): { values: LineBreedingValues | null | undefined; failed: boolean } {
  const { engine } = useServices();
  const ids = rows.map((line) => line.id);
  const { data, error } = useViewData(
    () => (shown && engine.breedingValues ? engine.breedingValues(ids) : Promise.resolve(null)),
    [engine, shown, ids.join('\n')],
  );
  return { values: shown ? data : null, failed: shown && error !== undefined };
}

export function BreedingValueHeads() {
  const { t } = useTranslate();
  const traits = useModelledTraits();
  return traits.map((trait) => (
    <TableHead
      key={`bv-${trait.code}`}
      scope="col"
      className="min-w-[4.5rem] text-right text-xs leading-tight font-semibold tracking-wide whitespace-normal uppercase"
    >
      <span className="block">{t('Breeding value')}</span>
      <span className="block font-normal normal-case opacity-80">({trait.code})</span>
    </TableHead>
  ));
}

export function BreedingValueCells({
  values,
}: {
  values: Readonly<Record<string, number | null>> | undefined;
}) {
  const format = useFormat();
  const traits = useModelledTraits();
  return traits.map((trait) => (
    <TableCell key={`bv-${trait.code}`} className="text-right tabular-nums" data-breeding-value={trait.code}>
      {values === undefined ? '…' : format.trait(trait.code, values[trait.code] ?? null)}
    </TableCell>
  ));
}
