// How an import ended: done, cancelled or failed, its report, and the way on from there.
import { useTranslate } from '@/i18n/language';
import type { ImportEnd } from '@/services/programme-service';
import { FailureAlert } from '@/shell/status';
import { Button } from '@/shell/ui/button';
import { DialogFooter } from '@/shell/ui/dialog';
import { ImportReportView } from './ImportReportView';
import { WeakEvidenceNote } from './WeakEvidenceNote';

interface ImportOutcomeProps {
  end: ImportEnd;
  onUse: (programmeId: string) => void;
  onBack: () => void;
}

export function ImportOutcome({ end, onUse, onBack }: ImportOutcomeProps) {
  const { t } = useTranslate();
  return (
    <div className="flex flex-col gap-3">
      {end.outcome === 'done' && (
        <p role="status" className="text-sm font-medium">
          {t('The import is complete.')}
        </p>
      )}
      {end.outcome === 'cancelled' && (
        <p role="status" className="text-sm">
          {t('The import was cancelled. Nothing was kept.')}
        </p>
      )}
      {end.outcome === 'failed' && (
        <FailureAlert>{t('The import failed: {reason}', { reason: end.message ?? '' })}</FailureAlert>
      )}
      {end.report && end.outcome !== 'cancelled' && <ImportReportView report={end.report} />}
      {end.outcome === 'done' && <WeakEvidenceNote report={end.report} />}
      <DialogFooter>
        {end.outcome === 'done' && end.programme_id ? (
          <Button onClick={() => end.programme_id && onUse(end.programme_id)}>
            {t('Use this programme')}
          </Button>
        ) : (
          <Button variant="outline" onClick={onBack}>
            {t('Back to the files')}
          </Button>
        )}
      </DialogFooter>
    </div>
  );
}
