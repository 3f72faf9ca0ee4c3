// Model Insights: what the running engine's model bundle is, how each trait model is set up, and its limitations.
import { Suspense, lazy } from 'react';
import { TriangleAlertIcon } from 'lucide-react';
import { progenySetting, progenyText } from '@/engine/progeny-setting';
import type { EngineMetadata } from '@/engine/types';
import { useTranslate } from '@/i18n/language';
import { useTraits } from '@/programme/trait-table-context';
import { useServices } from '@/shell/services-context';
import { useViewData } from '@/shell/view-data-loader';
import { Card, CardContent, CardHeader, CardTitle } from '@/shell/ui/card';
import { CautionList, FailureAlert, LoadingLine } from '@/shell/status';
import { RANKING_SUPPORT, rankingSupport, validationStatus } from '@/shell/validation-figures';
import { formatCount } from '@/i18n/format';
import { useProgrammeIdentity } from '@/shell/use-programme-identity';
import { HeadedCard, ScopeCard, TraitModelCard, ValidationResultsCard } from './InsightCards';
import {
  sourceDatasetText,
  trainingText,
  limitations,
  trainingRecords,
  traitLine,
  traitModels,
  withheldSpreads,
} from './model-insights-data';

// The plots come with the chart library, loaded only when this view is first shown.
const ValidationScatters = lazy(() => import('./ValidationScatters'));

const SCOPE_CARDS = [
  {
    title: 'Historical scope',
    text: 'Historical-descendant cross-level estimates among the programme’s own parents. Validation is same-dataset; external germplasm is not supported.',
  },
  {
    title: 'Application prioritization',
    text: 'Prioritization Scores express selected trait objectives and weights.',
  },
] as const;

export function ModelInsightsView() {
  const { engine } = useServices();
  const { data, error } = useViewData(() => engine.start(), [engine]);
  if (error !== undefined) return <FailureAlert text={error} />;
  if (data === undefined) return <LoadingLine text="Loading the model description..." />;
  return <ModelInsights metadata={data} />;
}

function ModelInsights({ metadata }: { metadata: EngineMetadata }) {
  const { t, locale } = useTranslate();
  const identity = useProgrammeIdentity();
  const traits = traitModels(useTraits(), metadata);
  const training = trainingRecords(metadata);
  const support = rankingSupport(metadata);
  const progeny = progenyText(progenySetting(metadata));
  const overview: [string, string][] = [
    ['Programme', identity?.name ?? '—'],
    ['Model bundle', metadata.bundle_version],
    ['Validation status', t(validationStatus(metadata))],
    ['Usage', t('Decision-support only')],
    ['Training', training ? trainingText(training, t, locale) : '—'],
    [
      'Predictive ranking',
      t(RANKING_SUPPORT, {
        supported: formatCount(support.supported, locale),
        total: formatCount(support.total, locale),
      }),
    ],
    ['Progeny', t(progeny.text, progeny.params)],
  ];

  return (
    <div className="@container mx-auto w-full max-w-[1208px]">
      <div className="flex flex-col gap-4 @[75rem]:flex-row @[75rem]:items-start">
        <div className="flex min-w-0 flex-1 flex-col gap-4">
          <HeadedCard heading={t('Model Overview')}>
            {/* Every cell draws its left rule and padding; shifting the grid left by both hides them on each row's first cell. */}
            <div className="overflow-hidden">
              <dl className="-ml-[17px] grid grid-cols-2 gap-y-4 @[56rem]:grid-cols-3">
                {overview.map(([label, value]) => (
                  <div key={label} className="border-l border-border px-4">
                    <dt className="text-xs text-muted-foreground">{t(label)}</dt>
                    <dd
                      className={label === 'Model bundle' ? 'mt-1 font-mono font-medium' : 'mt-1 font-medium'}
                    >
                      {value}
                    </dd>
                  </div>
                ))}
              </dl>
            </div>
          </HeadedCard>

          <TraitModelCard traits={traits} withheld={withheldSpreads(metadata)} />

          <ValidationResultsCard traits={traits} metadata={metadata} />

          <HeadedCard
            heading={t('Predicted against observed')}
            className="gap-3"
            header={
              <p className="text-sm text-muted-foreground">
                {t(
                  "Held-out crosses from the cross-validation folds: each point is a historical cross predicted without its descendants' records, against the mean of those descendants. Points on the dashed line were predicted exactly.",
                )}
              </p>
            }
          >
            <Suspense fallback={<div className="h-64" />}>
              <ValidationScatters traits={traits} />
            </Suspense>
          </HeadedCard>

          <Card size="sm">
            <CardContent className="flex flex-col gap-1 text-sm">
              <p className="font-medium">
                {typeof metadata.source_dataset === 'string'
                  ? sourceDatasetText(metadata.source_dataset, t)
                  : '—'}
              </p>
              {traits.map(({ code, trait, entry }) =>
                entry ? (
                  <p key={code} className="font-mono text-[13px] text-muted-foreground">
                    {traitLine(code, entry, t, locale, trait)}
                  </p>
                ) : null,
              )}
            </CardContent>
          </Card>

          <div className="grid gap-4 @[40rem]:grid-cols-2">
            {SCOPE_CARDS.map((card) => (
              <ScopeCard key={card.title} title={t(card.title)}>
                {t(card.text)}
              </ScopeCard>
            ))}
          </div>
        </div>

        <aside className="w-full shrink-0 @[75rem]:w-[340px]">
          <Card className="border-caution-border bg-caution-bg">
            <CardHeader>
              <CardTitle className="flex items-center gap-2 text-caution">
                <TriangleAlertIcon aria-hidden className="size-4" />
                <h2>{t('Scientific Limitations')}</h2>
              </CardTitle>
            </CardHeader>
            <CardContent>
              <CautionList texts={limitations(metadata)} />
            </CardContent>
          </Card>
        </aside>
      </div>
    </div>
  );
}
