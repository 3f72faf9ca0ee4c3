// Overview: the reference dataset's size and coverage, the workspace, the engine's status and shortcuts into the views.
import { Link } from 'react-router';
import { ArrowUpRightIcon } from 'lucide-react';
import type { EngineMetadata } from '@/engine/types';
import { useTranslate } from '@/i18n/language';
import { useTraits } from '@/programme/trait-table-context';
import type { Candidate } from '@/services/candidate-types';
import type { DatasetSummary } from '@/services/reference-types';
import type { Services } from '@/services/services';
import { useServices } from '@/shell/services-context';
import { useViewData } from '@/shell/view-data-loader';
import { Button } from '@/shell/ui/button';
import { Card, CardContent } from '@/shell/ui/card';
import { cn } from '@/shell/ui/cn';
import { WorkspaceRecoveryNotice } from '@/shell/WorkspaceRecoveryNotice';
import { DetailRow, FailureAlert, SectionCaption, SectionCard, StatusDot } from '@/shell/status';
import { DataNotice } from '@/shell/data-notice';
import { OverviewLoading } from './OverviewLoading';
import { formatCount, formatDate } from '@/i18n/format';
import { coverage, groupedNumber, recentActivity, workspaceCounts } from './overview-figures';
import { RANKING_SUPPORT, rankingSupport, validationStatus } from '@/shell/validation-figures';
import { useProgrammeIdentity } from '@/shell/use-programme-identity';

interface OverviewData {
  summary: DatasetSummary;
  metadata: EngineMetadata;
  candidates: Candidate[];
}

/** One after the other: any failure leaves the whole page on the alert. */
async function loadOverview({ reference, engine, candidates }: Services): Promise<OverviewData> {
  const summary = await reference.getDatasetSummary();
  const metadata = await engine.start();
  return { summary, metadata, candidates: await candidates.list() };
}

const DATA_CATEGORIES = ['Pedigree', 'SNP genotypes'] as const;

const QUICK_ACTIONS = [
  { label: 'Explore Lines', to: '/lines', primary: false },
  { label: 'Open Pedigree Explorer', to: '/pedigree', primary: false },
  { label: 'Analyze Cross', to: '/cross-lab', primary: true },
  { label: 'Open Breed Designer', to: '/breed-designer', primary: false },
] as const;

export function OverviewView() {
  const services = useServices();
  const { data, error } = useViewData(() => loadOverview(services), [services]);
  if (error !== undefined) return <FailureAlert text={error} />;
  if (data === undefined) return <OverviewLoading />;
  return <Overview {...data} />;
}

function Overview({ summary, metadata, candidates }: OverviewData) {
  const { t, locale } = useTranslate();
  const identity = useProgrammeIdentity();
  const traits = useTraits();
  // A category the programme holds nothing of (no parents recorded, say) is not named.
  const held: Record<(typeof DATA_CATEGORIES)[number], unknown> = {
    Pedigree: summary.pedigree_line_count,
    'SNP genotypes': summary.genotyped_line_count,
  };
  const categories = [
    ...DATA_CATEGORIES.filter((category) => Number(held[category]) > 0).map((category) => t(category)),
    t('Phenotypes: {codes}', { codes: traits.map((trait) => trait.code).join(' · ') }),
  ];
  const support = rankingSupport(metadata);
  const counts = workspaceCounts(candidates);
  const stats: [string, unknown][] = [
    ['Recorded lines', summary.line_count],
    ['Phenotype observations', summary.phenotype_observation_count],
    ['Genotyped lines', summary.genotyped_line_count],
    ['SNP markers', metadata.input_markers],
  ];
  const bars: [string, unknown, boolean][] = [
    ['Genotype coverage', summary.genotyped_line_count, true],
    ['Phenotype coverage', summary.phenotyped_line_count, false],
    ['Pedigree availability', summary.pedigree_line_count, false],
  ];

  return (
    <div className="@container mx-auto flex w-full max-w-[1208px] flex-col gap-4">
      <WorkspaceRecoveryNotice />
      <div className="grid grid-cols-2 gap-4 @[48rem]:grid-cols-4">
        {stats.map(([caption, value]) => (
          <Card key={caption} size="sm">
            <CardContent>
              <p className="text-sm text-muted-foreground">{t(caption)}</p>
              <p className="mt-1 text-3xl font-semibold tracking-tight tabular-nums">
                {groupedNumber(value, locale)}
              </p>
            </CardContent>
          </Card>
        ))}
      </div>

      <div className="grid gap-4 @[48rem]:grid-cols-3">
        <SectionCard
          title={t('DATASET OVERVIEW')}
          className="@[48rem]:col-span-2"
          contentClassName="flex flex-col gap-4"
        >
          <div>
            <div className="mb-1 flex items-center justify-between gap-4 text-sm">
              <span className="text-muted-foreground">{t('Programme')}</span>
              <span className="font-medium break-all" data-testid="programme-name">
                {identity?.name ?? '—'}
              </span>
            </div>
            <div className="flex items-center justify-between gap-4 text-sm">
              <span className="text-muted-foreground">{t('Dataset source')}</span>
              <span className="font-medium break-all" data-testid="dataset-source">
                {identity?.source ?? '—'}
              </span>
            </div>
            {identity && <p className="mt-2 text-xs text-muted-foreground">{identity.description}</p>}
            <DataNotice notice={summary.data_notice} className="mt-2" />
          </div>
          <div className="flex flex-wrap items-center justify-between gap-2 border-t border-border pt-4 text-sm">
            <span className="text-muted-foreground">{t('Data categories')}</span>
            <ul aria-label={t('Data categories')} className="flex flex-wrap justify-end gap-1.5">
              {categories.map((category) => (
                <li
                  key={category}
                  className="rounded-md border border-border bg-secondary px-2 py-0.5 text-xs font-medium"
                >
                  {category}
                </li>
              ))}
            </ul>
          </div>
          {bars.map(([label, covered, keepVisible]) => (
            <CoverageBar
              key={label}
              label={t(label)}
              {...coverage(covered, summary.line_count, locale, t)}
              keepVisible={keepVisible}
            />
          ))}
        </SectionCard>

        <SectionCard title={t('QUICK ACTIONS')}>
          <nav aria-label={t('QUICK ACTIONS')} className="flex flex-col gap-2">
            {QUICK_ACTIONS.map((action) => (
              <Button
                key={action.to}
                asChild
                variant={action.primary ? 'default' : 'outline'}
                className="h-9 w-full justify-between"
              >
                <Link to={action.to}>
                  {t(action.label)}
                  <ArrowUpRightIcon aria-hidden />
                </Link>
              </Button>
            ))}
          </nav>
        </SectionCard>
      </div>

      <div className="grid gap-4 @[48rem]:grid-cols-3">
        <SectionCard
          title={t('Research Workspace')}
          className="@[48rem]:col-span-2"
          contentClassName="flex flex-col gap-4"
        >
          <div className="grid grid-cols-3 gap-3">
            <Tile count={counts.saved} caption={t('Saved candidates')} />
            <Tile count={counts.draft} caption={t('Draft candidates')} />
            <Tile count={counts.awaitingReview} caption={t('Awaiting review')} />
          </div>
          <div>
            <SectionCaption as="h3" className="mb-1">
              {t('Recent local activity')}
            </SectionCaption>
            <ul className="divide-y divide-border text-sm">
              {recentActivity(candidates).map((candidate) => (
                <li key={candidate.id} className="flex items-center justify-between gap-4 py-2">
                  <span className="min-w-0 truncate">
                    {t('Saved candidate · {name}', { name: candidate.name })}
                  </span>
                  <time
                    dateTime={candidate.updatedAt}
                    className="shrink-0 text-muted-foreground tabular-nums"
                  >
                    {formatDate(candidate.updatedAt, locale)}
                  </time>
                </li>
              ))}
            </ul>
          </div>
        </SectionCard>

        <SectionCard title={t('System Status')}>
          <dl className="divide-y divide-border text-sm">
            <DetailRow label={t('Offline')}>
              <span className="inline-flex items-center gap-1.5">
                <StatusDot available />
                {t('Local')}
              </span>
            </DetailRow>
            <DetailRow label={t('Model bundle')}>
              <span className="font-mono">{metadata.bundle_version}</span>
            </DetailRow>
            <DetailRow label={t('Validation status')}>{t(validationStatus(metadata))}</DetailRow>
            <DetailRow label={t('Predictive ranking')}>
              {t(RANKING_SUPPORT, {
                supported: formatCount(support.supported, locale),
                total: formatCount(support.total, locale),
              })}
            </DetailRow>
          </dl>
        </SectionCard>
      </div>
    </div>
  );
}

function CoverageBar({
  label,
  caption,
  percent,
  keepVisible,
}: {
  label: string;
  caption: string;
  percent: number;
  keepVisible: boolean;
}) {
  return (
    <div>
      <div className="mb-1.5 flex items-center justify-between gap-4 text-sm">
        <span className="text-muted-foreground">{label}</span>
        <span className="font-medium tabular-nums">{caption}</span>
      </div>
      <div className="h-2 overflow-hidden rounded-full bg-muted">
        <div
          className={cn('h-full rounded-full bg-primary', keepVisible && 'min-w-[6px]')}
          style={{ width: `${Math.min(100, Math.max(0, percent))}%` }}
        />
      </div>
    </div>
  );
}

function Tile({ count, caption }: { count: number; caption: string }) {
  return (
    <div className="rounded-lg border border-border bg-secondary/60 px-3 py-2.5">
      <p className="text-2xl font-semibold tabular-nums">{String(count)}</p>
      <p className="text-xs text-muted-foreground">{caption}</p>
    </div>
  );
}
