// The pair's research notes and, once analysed, its plot of parents, cross mean and progeny spread.
import { Suspense, lazy } from 'react';
import { useTranslate } from '@/i18n/language';
import { Card, CardContent, CardHeader, CardTitle } from '@/shell/ui/card';
import { PairNotesList } from '../shared/PairNotesList';
import type { PairNotes } from '../shared/use-pair-notes';
import type { CrossLab } from './use-cross-lab';

// The plot comes with the chart library, loaded only when an analysis is first shown.
const CrossPlot = lazy(() => import('./CrossPlot'));

export function ResearchNotesCard({ pairNotes }: { pairNotes: PairNotes }) {
  const { t } = useTranslate();
  return (
    <Card size="sm">
      <CardHeader>
        <CardTitle>{t('Research Notes')}</CardTitle>
      </CardHeader>
      <CardContent>
        <PairNotesList {...pairNotes} />
      </CardContent>
    </Card>
  );
}

export function CrossPlotCard({ lab }: { lab: CrossLab }) {
  const { t } = useTranslate();
  const { phase, prediction, lineA, lineB } = lab;
  if (phase !== 'done' || !prediction || !lineA || !lineB) return null;
  return (
    <Card size="sm">
      <CardHeader>
        <CardTitle>{t('Parents, cross mean and progeny spread')}</CardTitle>
      </CardHeader>
      <CardContent>
        <Suspense fallback={<div className="h-60" />}>
          <CrossPlot
            lineA={lineA}
            lineB={lineB}
            entries={prediction.predictions}
            descendants={lab.descendants ?? []}
          />
        </Suspense>
      </CardContent>
    </Card>
  );
}
