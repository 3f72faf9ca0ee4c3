// Whether the pedigree records the pair as crossed before, what the pedigree records it produced, and whether both
// parents were checked against the models.
import type { ReactNode } from 'react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import type { LineRecord } from '@/services/reference-types';
import { DetailRow } from '@/shell/status';
import { Card, CardAction, CardContent, CardHeader, CardTitle } from '@/shell/ui/card';
import { RecordedDescendants } from './RecordedDescendants';

export interface HistoricalEvidenceProps {
  bothResolved: boolean;
  historical: boolean | null;
  hasPrediction: boolean;
  /** The pair's offspring in the reference pedigree; null while the pair is incomplete. */
  descendants: readonly LineRecord[] | null;
}

/** Rows wrap their value under the label when the card is narrow. */
function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <DetailRow label={label} className="flex-wrap items-baseline gap-x-4 gap-y-1">
      {children}
    </DetailRow>
  );
}

export function HistoricalEvidenceCard({
  bothResolved,
  historical,
  hasPrediction,
  descendants,
}: HistoricalEvidenceProps) {
  const { t } = useTranslate();
  const format = useFormat();
  const count = descendants?.length ?? 0;
  const offspringRecords = descendants?.reduce((sum, line) => sum + line.phenotypeObservations, 0) ?? 0;
  const known = bothResolved && historical !== null;
  const membership = t(hasPrediction ? 'Yes (selected traits)' : 'Not verified for all traits');
  return (
    <Card size="sm">
      <CardHeader>
        <CardTitle>{t('Historical Evidence')}</CardTitle>
        <CardAction className="text-xs text-muted-foreground">
          {t(bothResolved ? 'Past crosses in the pedigree' : 'Observed data only')}
        </CardAction>
      </CardHeader>
      <CardContent>
        <dl className="divide-y divide-border text-sm">
          <Row label={t('Historical cross record')}>
            {known
              ? t(historical ? 'Crossed before in this programme' : 'Not crossed before in this programme')
              : t('Unknown · Not yet checked')}
          </Row>
          <Row label={t('Recorded descendant count')}>
            {descendants === null
              ? '—'
              : t(
                  count === 0
                    ? 'None in the pedigree'
                    : count === 1
                      ? '1 line in the pedigree'
                      : '{count} lines in the pedigree',
                  { count: format.count(count) },
                )}
          </Row>
          <Row label={t('Phenotype observations')}>
            {descendants === null
              ? '—'
              : offspringRecords === 0
                ? t('No records')
                : t('{count} records on its recorded offspring', { count: format.count(offspringRecords) })}
          </Row>
          <Row label={t('Training-parent membership')}>
            {known ? (
              <span className="flex flex-col items-end gap-0.5">
                <span>A · {membership}</span>
                <span>B · {membership}</span>
              </span>
            ) : (
              t('Pending analysis')
            )}
          </Row>
        </dl>
        {descendants && descendants.length > 0 && (
          <div className="mt-3">
            <RecordedDescendants descendants={descendants} />
          </div>
        )}
      </CardContent>
    </Card>
  );
}
