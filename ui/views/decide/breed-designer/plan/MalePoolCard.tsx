// The male pool of a two-pool plan, built like the parent pool: a search, the data each line has, model
// readiness, and a pasted list of line ids.
import { useTranslate } from '@/i18n/language';
import { formatCount } from '@/i18n/format';
import { SearchInput } from '@/shell/ui/input';
import { Label } from '@/shell/ui/label';
import { Textarea } from '@/shell/ui/textarea';
import { AvailabilitySelect } from '../AvailabilitySelect';
import { StepCard } from '../StepCard';
import type { CrossingPlanState } from './use-crossing-plan';

const FILTERS: { key: 'genotype' | 'phenotype' | 'pedigree' | 'modelReady'; label: string; name: string }[] =
  [
    { key: 'genotype', label: 'Genotype', name: 'Male pool genotype availability' },
    { key: 'phenotype', label: 'Phenotype', name: 'Male pool phenotype availability' },
    { key: 'pedigree', label: 'Pedigree', name: 'Male pool pedigree availability' },
    { key: 'modelReady', label: 'Model-ready', name: 'Male pool model-ready' },
  ];

export function MalePoolCard({ plan }: { plan: CrossingPlanState }) {
  const { t, locale } = useTranslate();
  const { maleFilters: filters, setMaleFilter } = plan;
  return (
    <StepCard step={1} title={t('Male pool')}>
      <p className="-mt-2 text-xs text-muted-foreground">
        {t(
          'The parent pool above is the female pool; each cross takes a female from it and a male from this one.',
        )}
      </p>
      <SearchInput
        value={filters.search}
        placeholder={t('Search male lines')}
        aria-label={t('Search male lines')}
        onChange={(event) => setMaleFilter({ search: event.target.value })}
      />
      <div className="flex flex-wrap gap-2">
        {FILTERS.map(({ key, label, name }) => (
          <AvailabilitySelect
            key={key}
            label={label}
            name={name}
            value={filters[key]}
            onChange={(value) => setMaleFilter({ [key]: value })}
          />
        ))}
      </div>
      <Label>
        {t('Male line ids (optional)')}
        <Textarea
          value={plan.maleText}
          rows={2}
          placeholder={t('One per line, or separated by commas')}
          onChange={(event) => plan.setMaleText(event.target.value)}
        />
      </Label>
      <p className="text-sm">
        {t('Male pool:')}{' '}
        <span className="font-semibold tabular-nums">{formatCount(plan.malePool.length, locale)}</span>{' '}
        {t('lines')}
      </p>
    </StepCard>
  );
}
