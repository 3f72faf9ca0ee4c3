// The profile's breeding values: what the model itself holds for the line per modelled trait, apart from the
// observed means, with no reliability (the trainer does not compute one).
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import { useModelledTraits } from '@/programme/trait-table-context';
import { traitLabel } from '@/programme/traits';
import { useServices } from '@/shell/services-context';
import { DetailRow, SectionCaption } from '@/shell/status';
import { useViewData } from '@/shell/view-data-loader';

export function ProfileBreedingValues({ lineId }: { lineId: string }) {
  const { t } = useTranslate();
  const format = useFormat();
  const traits = useModelledTraits();
  const { engine } = useServices();
  const { data, error } = useViewData(
    () => (engine.breedingValues ? engine.breedingValues([lineId]) : Promise.resolve(null)),
    [engine, lineId],
  );
  if (!engine.breedingValues || traits.length === 0) return null;
  const values = data?.get(lineId);
  return (
    <section aria-label={t('Model breeding values')}>
      <SectionCaption as="h3" className="mt-4 mb-1">
        {t('Model breeding values')}
      </SectionCaption>
      {error ? (
        <p className="text-sm text-muted-foreground">{t('Breeding values could not be loaded.')}</p>
      ) : (
        <dl className="divide-y divide-border text-sm">
          {traits.map((trait) => (
            <DetailRow key={trait.code} label={traitLabel(t, trait, 'profileLabel')}>
              <span className="tabular-nums" data-breeding-value={trait.code}>
                {data === undefined ? '…' : format.trait(trait.code, values?.[trait.code] ?? null)}
              </span>
            </DetailRow>
          ))}
        </dl>
      )}
      <p className="mt-1 text-xs text-muted-foreground">
        {t('The model’s own estimate of each line’s genetic value; no reliability is computed.')}
      </p>
    </section>
  );
}
