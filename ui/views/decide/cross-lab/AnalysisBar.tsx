// What stands between the pair and its analysis (a missing genotype, the same line twice), and Analyze / Reset.
import { Loader2Icon, TriangleAlertIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { Button } from '@/shell/ui/button';
import { GENOTYPE_GAP_TEXT } from './cross-lab-logic';
import type { CrossLab } from './use-cross-lab';

export function AnalysisBar({ lab, onReset }: { lab: CrossLab; onReset: () => void }) {
  const { t } = useTranslate();
  const { phase, allowed, gap } = lab;
  const analyze = () => void lab.analyze();
  return (
    <>
      {gap !== 'none' && (
        <div
          role="status"
          className="flex items-start gap-2 rounded-lg border border-caution-border bg-caution-bg px-3 py-2 text-sm text-caution"
        >
          <TriangleAlertIcon className="mt-0.5 size-4 shrink-0" aria-hidden />
          {t(GENOTYPE_GAP_TEXT[gap])}
        </div>
      )}

      <div className="flex flex-wrap items-center gap-x-3 gap-y-2">
        {phase === 'error' ? (
          <>
            <Button onClick={analyze} disabled={!allowed}>
              {t('Retry Analysis')}
            </Button>
            <span className="text-sm text-destructive">{t('Analysis failed · no results available.')}</span>
          </>
        ) : (
          <Button onClick={analyze} disabled={!allowed}>
            {phase === 'analyzing' && <Loader2Icon className="animate-spin" aria-hidden />}
            {phase === 'analyzing' ? t('Analyzing…') : t('Analyze Cross')}
          </Button>
        )}
        <Button variant="outline" onClick={onReset} disabled={phase === 'analyzing'}>
          {t('Reset')}
        </Button>
        <span className="text-xs text-muted-foreground">
          {t('Two distinct genotyped parent lines are required.')}
        </span>
        {lab.conflict && (
          <span className="text-xs text-destructive">{t('Choose two distinct lines to continue.')}</span>
        )}
      </div>
    </>
  );
}
