// Beside the pedigree graph: the centred line's recorded parents, descendants and data, the lines seen lately, and
// where to take the line next.
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { useTranslate } from '@/i18n/language';
import type { PedigreeNeighborhood } from '@/services/reference-types';
import { Availability, DetailRow } from '@/shell/status';
import { Button } from '@/shell/ui/button';
import { Card, CardContent } from '@/shell/ui/card';
import { crossLabHref, lineProfileHref } from '../shared/links';

interface PedigreeDetailsProps {
  neighborhood: PedigreeNeighborhood;
  history: readonly string[];
  onRecentre: (id: string) => void;
  /** Shown under the line's details: its family. */
  children?: ReactNode;
}

export function PedigreeDetails({ neighborhood, history, onRecentre, children }: PedigreeDetailsProps) {
  const { t } = useTranslate();
  const centred = neighborhood.nodes.find((node) => node.id === neighborhood.selectedId);
  return (
    <section
      aria-label={t('Selected line details')}
      className="flex w-full shrink-0 flex-col gap-4 @[60rem]:w-[300px] @[75rem]:w-[340px]"
    >
      <Card>
        <CardContent className="flex flex-col">
          <h2 className="mb-2 font-mono text-xl font-bold break-all">{neighborhood.selectedId}</h2>
          <dl className="divide-y divide-border text-sm">
            <DetailRow label={t('Recorded parents')}>
              {neighborhood.detail.recordedParents.length > 0 ? (
                <span className="font-mono break-words">
                  {neighborhood.detail.recordedParents.join(', ')}
                </span>
              ) : (
                t('None recorded')
              )}
            </DetailRow>
            <DetailRow label={t('Recorded descendants')}>
              <span className="tabular-nums">{neighborhood.detail.recordedDescendants}</span>
            </DetailRow>
            <DetailRow label={t('Genotype availability')}>
              <Availability
                available={centred?.hasGenotype ?? neighborhood.detail.genotype === 'available'}
              />
            </DetailRow>
            <DetailRow label={t('Phenotype availability')}>
              <Availability
                available={centred?.hasPhenotype ?? neighborhood.detail.phenotype === 'available'}
              />
            </DetailRow>
          </dl>
          <p className="mt-3 border-t border-border pt-3 text-xs text-muted-foreground">
            {t('Edges show recorded parent–offspring relationships only.')}
          </p>
          {history.length > 0 && (
            <div className="mt-3 border-t border-border pt-3">
              <p className="section-caption mb-1.5">{t('Recently viewed')}</p>
              <div className="flex flex-wrap gap-1.5">
                {history.map((id) => (
                  <Button
                    key={id}
                    variant="outline"
                    size="xs"
                    className="font-mono"
                    onClick={() => onRecentre(id)}
                  >
                    {id}
                  </Button>
                ))}
              </div>
            </div>
          )}
        </CardContent>
      </Card>
      {children}
      <Card size="sm">
        <CardContent className="flex flex-col gap-2">
          <Button asChild variant="outline" className="h-10">
            <Link to={lineProfileHref(neighborhood.selectedId)}>{t('Open Line Profile')}</Link>
          </Button>
          <Button asChild className="h-10">
            <Link to={crossLabHref('a', neighborhood.selectedId)}>{t('Use as Parent A')}</Link>
          </Button>
          <Button asChild variant="outline" className="h-10">
            <Link to={crossLabHref('b', neighborhood.selectedId)}>{t('Use as Parent B')}</Link>
          </Button>
        </CardContent>
      </Card>
    </section>
  );
}
