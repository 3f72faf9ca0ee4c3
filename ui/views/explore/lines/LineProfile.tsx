// The profile region of the Line Explorer: one line's availability, parents and trait means, and where to take it next.
import { memo } from 'react';
import { Link } from 'react-router';
import { useTranslate } from '@/i18n/language';
import type { LineRecord } from '@/services/reference-types';
import { Badge } from '@/shell/ui/badge';
import { Button } from '@/shell/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '@/shell/ui/card';
import { crossLabHref, pedigreeHref } from '../shared/links';
import { Availability, DetailRow, SectionCaption } from '@/shell/status';
import { DataNotice } from '../shared/data-notice';
import { formatTraitValue, traitValue } from './line-filters';
import { TRAITS } from '@/services/traits';

export const LineProfile = memo(function LineProfile({
  line,
  notice,
}: {
  line: LineRecord | undefined;
  notice?: string;
}) {
  const { t, locale } = useTranslate();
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
            <h2 className="font-mono text-xl font-semibold break-all">{line.id}</h2>
            <Badge variant="outline" className="border-caution-border bg-caution-bg text-caution">
              {t('Historical observations')}
            </Badge>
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
              <span className="tabular-nums">
                {typeof observations === 'number' ? new Intl.NumberFormat(locale).format(observations) : '—'}
              </span>
            </DetailRow>
            <DetailRow label={t('Known parents')}>
              {parents.length > 0 ? <span className="font-mono break-all">{parents.join(' × ')}</span> : '—'}
            </DetailRow>
          </dl>
          <SectionCaption as="h3" className="mt-4 mb-1">
            {t('Historical phenotype summary')}
          </SectionCaption>
          <dl className="divide-y divide-border text-sm">
            {TRAITS.map((trait) => (
              <DetailRow key={trait.code} label={t(trait.profileLabel)}>
                <span className="tabular-nums">
                  {formatTraitValue(trait.code, traitValue(line, trait.code))}
                </span>
              </DetailRow>
            ))}
          </dl>
          <div className="mt-3 border-t border-border pt-3">
            <SectionCaption as="h3" className="mb-1">
              {t('Data provenance')}
            </SectionCaption>
            <p className="text-sm text-muted-foreground">
              {t('INIA Uruguay dataset. Historical line means from recorded observations.')}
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
