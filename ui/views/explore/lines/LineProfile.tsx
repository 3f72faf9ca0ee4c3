// The profile region of the Line Explorer: one line's availability, parents and trait means, and where to take it next.
import { Suspense, lazy, memo } from 'react';
import { Link } from 'react-router';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import type { LineRecord } from '@/services/reference-types';
import { Badge } from '@/shell/ui/badge';
import { Button } from '@/shell/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '@/shell/ui/card';
import { crossLabHref, pedigreeHref } from '../shared/links';
import { Availability, DetailRow, SectionCaption } from '@/shell/status';
import { DataNotice } from '@/shell/data-notice';
import { useProgrammeIdentity } from '@/shell/use-programme-identity';
import { traitValue } from '@/services/line-trait-value';
import { ModelReadyMark } from '../../shared/ModelReadyMark';
import { ProfileBreedingValues } from './ProfileBreedingValues';
import { useTraits } from '@/programme/trait-table-context';
import { traitLabel } from '@/programme/traits';

// The plots come with the chart library, loaded only when a profile is first shown.
const TraitDistributions = lazy(() => import('./TraitDistributions'));

export const LINE_PROVENANCE = '{name} · {source}. Line means from recorded observations.';

export const LineProfile = memo(function LineProfile({
  line,
  notice,
  lines,
  modelReady,
}: {
  line: LineRecord | undefined;
  notice?: string;
  /** Every line, for the distributions the selected one is placed in. */
  lines: readonly LineRecord[];
  modelReady: ReadonlySet<string> | undefined;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  const traits = useTraits();
  const identity = useProgrammeIdentity();
  if (!line) {
    return (
      <Card className="flex min-h-[400px] items-center justify-center px-6 text-center">
        <p className="text-sm text-muted-foreground">{t('Select a line to see its profile.')}</p>
      </Card>
    );
  }
  const parents = line.knownParents ?? [];
  const observations = line.phenotypeObservations;
  return (
    // Stacked under the table the actions sit beside the profile; in the side column they go below it.
    <div className="grid items-start gap-4 @[48rem]:grid-cols-[1fr_280px] @[72rem]:grid-cols-1">
      <Card>
        <CardHeader>
          <CardTitle className="flex flex-wrap items-center gap-2">
            <h2
              data-profile-heading
              tabIndex={-1}
              className="rounded-sm font-mono text-xl font-semibold break-all outline-none focus-visible:ring-2 focus-visible:ring-ring/60"
            >
              {line.id}
            </h2>
            {modelReady?.has(line.id) && line.hasGenotype && (
              <span className="inline-flex items-center gap-1 text-xs font-normal text-primary">
                <ModelReadyMark />
                {t('Model-ready')}
              </span>
            )}
            <Badge variant="caution">{t('Historical observations')}</Badge>
          </CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col">
          <dl className="divide-y divide-border text-sm">
            <DetailRow label={t('Genotype availability')}>
              <Availability available={line.hasGenotype} />
            </DetailRow>
            <DetailRow label={t('Pedigree availability')}>
              <Availability available={line.hasPedigree} />
            </DetailRow>
            <DetailRow label={t('Phenotype observations')}>
              <span className="tabular-nums">{format.count(observations)}</span>
            </DetailRow>
            <DetailRow label={t('Known parents')}>
              {parents.length > 0 ? <span className="font-mono break-all">{parents.join(' × ')}</span> : '—'}
            </DetailRow>
          </dl>
          <SectionCaption as="h3" className="mt-4 mb-1">
            {t('Historical phenotype summary')}
          </SectionCaption>
          <dl className="divide-y divide-border text-sm">
            {traits.map((trait) => (
              <DetailRow key={trait.code} label={traitLabel(t, trait, 'profileLabel')}>
                <span className="tabular-nums" data-trait={trait.code}>
                  {format.trait(trait.code, traitValue(line, trait.code))}
                </span>
              </DetailRow>
            ))}
          </dl>
          <ProfileBreedingValues lineId={line.id} />
          <SectionCaption as="h3" className="mt-4 mb-1">
            {t('Where this line sits among all lines')}
          </SectionCaption>
          <Suspense fallback={<div className="h-24" />}>
            <TraitDistributions line={line} lines={lines} />
          </Suspense>
          <div className="mt-3 border-t border-border pt-3">
            <SectionCaption as="h3" className="mb-1">
              {t('Data provenance')}
            </SectionCaption>
            <p className="text-sm text-muted-foreground">
              {identity && t(LINE_PROVENANCE, { name: identity.name, source: identity.source })}
            </p>
            <DataNotice notice={notice} className="mt-1" />
          </div>
        </CardContent>
      </Card>
      <Card size="sm">
        <CardContent className="flex flex-col gap-2">
          <Button asChild>
            <Link to={crossLabHref('a', line.id)}>{t('Use as Parent A')}</Link>
          </Button>
          <Button asChild variant="outline">
            <Link to={crossLabHref('b', line.id)}>{t('Use as Parent B')}</Link>
          </Button>
          <Button asChild variant="outline">
            <Link to={pedigreeHref(line.id)}>{t('View Pedigree')}</Link>
          </Button>
        </CardContent>
      </Card>
    </div>
  );
});
