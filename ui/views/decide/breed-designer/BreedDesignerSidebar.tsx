// Sidebar of Breed Designer: what the pool holds, which rules apply, and the limitations of the ranking.
import { useTranslate } from '@/i18n/language';
import type { LineRecord } from '@/services/reference-types';
import { DetailRow } from '@/shell/status';
import { Card, CardContent, CardHeader, CardTitle } from '@/shell/ui/card';
import { CautionBox } from '../shared/CautionBox';
import { useProgrammeIdentity } from '@/shell/use-programme-identity';
import { formatCount } from '@/i18n/format';
import { GENERATION_RULES, availabilityText, type Availability } from './breed-designer-logic';

// The sidebar's rows sit closer than a detail panel's, with figures in aligned digits.
const ROW = { className: 'items-baseline gap-3 py-0 text-sm', valueClassName: 'tabular-nums' };

export interface SidebarProps {
  pool: readonly LineRecord[];
  genotypeFilter: Availability;
  rowCount: number;
  maxCandidates: number;
}

export function BreedDesignerSidebar({ pool, genotypeFilter, rowCount, maxCandidates }: SidebarProps) {
  const { t, locale } = useTranslate();
  const identity = useProgrammeIdentity();
  const withGenotype = pool.reduce((count, line) => count + (line.hasGenotype ? 1 : 0), 0);
  const rule = (on: boolean) => t(on ? 'Excluded' : 'Included');
  return (
    <aside className="flex min-w-0 flex-col gap-4">
      <Card size="sm">
        <CardHeader>
          <CardTitle>{t('Parent Pool Summary')}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-4">
          <dl className="space-y-1.5">
            <DetailRow label={t('Lines in pool')} {...ROW}>
              {formatCount(pool.length, locale)}
            </DetailRow>
            <DetailRow label={t('With genotype')} {...ROW}>
              {pool.length > 0 && withGenotype === pool.length
                ? t('All selected')
                : `${formatCount(withGenotype, locale)} of ${formatCount(pool.length, locale)}`}
            </DetailRow>
          </dl>
          <div>
            <p className="section-caption mb-1.5">{t('Active Filters')}</p>
            <span className="inline-flex rounded-full border border-border bg-secondary px-2.5 py-0.5 text-xs">
              {t('Genotype:')} {t(availabilityText(genotypeFilter))}
            </span>
          </div>
          <div>
            <p className="section-caption mb-1.5">{t('Generation Rules')}</p>
            <dl className="space-y-1.5">
              <DetailRow label={t('Self-crosses')} {...ROW}>
                {rule(GENERATION_RULES.excludeSelfCrosses)}
              </DetailRow>
              <DetailRow label={t('Duplicate pairs')} {...ROW}>
                {rule(GENERATION_RULES.excludeDuplicatePairs)}
              </DetailRow>
              <DetailRow label={t('Recorded crosses')} {...ROW}>
                {rule(GENERATION_RULES.excludeHistorical)}
              </DetailRow>
              <DetailRow label={t('Candidate count')} {...ROW}>
                {formatCount(rowCount, locale)} {t('of max')} {formatCount(maxCandidates, locale)}
              </DetailRow>
            </dl>
          </div>
        </CardContent>
      </Card>
      <CautionBox
        title="Scientific Limitations"
        bullets={[
          'Breed Designer prioritizes unrecorded crosses using selected trait objectives.',
          // Already translated, with the programme's name in it; the box looks it up again and finds it as is.
          t('Ranking covers the genotyped lines of {name} only.', { name: identity?.name ?? '—' }),
          'Scores prioritize candidates for review; they are not breeding success probabilities.',
        ]}
      />
    </aside>
  );
}
