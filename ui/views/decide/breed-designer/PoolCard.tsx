// Step 1: the parent pool, narrowed by a search, the data each line has, model readiness and a pasted list.
import { useTranslate } from '@/i18n/language';
import { formatCount } from '@/i18n/format';
import { SearchInput } from '@/shell/ui/input';
import { PastedListChip } from '../../shared/PastedListChip';
import { RemovedListStatus } from '../../shared/RemovedListStatus';
import { YearFromField } from '../../shared/YearFromField';
import { AvailabilitySelect } from './AvailabilitySelect';
import { StepCard } from './StepCard';
import type { BreedDesigner } from './use-breed-designer';

const FILTER_SELECTS: { key: 'genotype' | 'phenotype' | 'pedigree'; label: string; name: string }[] = [
  { key: 'genotype', label: 'Genotype', name: 'Genotype availability' },
  { key: 'phenotype', label: 'Phenotype', name: 'Phenotype availability' },
  { key: 'pedigree', label: 'Pedigree', name: 'Pedigree availability' },
];

export function PoolCard({ designer }: { designer: BreedDesigner }) {
  const { t, locale } = useTranslate();
  const { filters, setFilter, pasted } = designer;
  return (
    <StepCard step={1} title={t('Select Parent Pool')}>
      <SearchInput
        value={filters.search}
        placeholder={t('Search parent lines')}
        aria-label={t('Search parent lines')}
        onChange={(event) => setFilter({ search: event.target.value })}
      />
      <div className="flex flex-wrap gap-2">
        {FILTER_SELECTS.map(({ key, label, name }) => (
          <AvailabilitySelect
            key={key}
            label={label}
            name={name}
            value={filters[key]}
            onChange={(value) => setFilter({ [key]: value })}
          />
        ))}
        <AvailabilitySelect
          label="Model-ready"
          name="Model-ready"
          yes="Yes"
          title="Model-ready: genotyped and eligible for every modelled trait"
          value={filters.modelReady}
          onChange={(value) => setFilter({ modelReady: value })}
        />
      </div>
      {designer.years && (
        <YearFromField
          value={filters.fromYear ?? null}
          span={designer.years.span}
          onChange={(fromYear) => setFilter({ fromYear })}
        />
      )}
      {/* Breed Designer's list always comes from Line Explorer's filtered rows. */}
      {pasted && (
        <PastedListChip count={pasted.length} onClear={designer.clearPasted} source="line-explorer" />
      )}
      {designer.canUndoClearPasted && (
        <RemovedListStatus onUndo={designer.undoClearPasted} source="line-explorer" />
      )}
      <p className="text-sm">
        {t('Selected:')}{' '}
        <span className="font-semibold tabular-nums">{formatCount(designer.pool.length, locale)}</span>{' '}
        {t('lines')}
      </p>
    </StepCard>
  );
}
