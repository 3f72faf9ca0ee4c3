// What the last save came to, and the actions on the analysed pair: save it, note on it, see its pedigree.
import { useNavigate } from 'react-router';
import { useTranslate } from '@/i18n/language';
import { noticeText, type Notice } from '@/shell/notice';
import { Button } from '@/shell/ui/button';
import type { CrossLab } from './use-cross-lab';
import { SAVE_SHORTCUT } from './use-save-shortcut';

export function CandidateActions({
  lab,
  savedMessage,
  onSave,
  onNote,
}: {
  lab: CrossLab;
  savedMessage: Notice | null;
  onSave: () => void;
  onNote: () => void;
}) {
  const { t } = useTranslate();
  const navigate = useNavigate();
  const { phase, prediction, bothResolved, lineA } = lab;
  return (
    <>
      {savedMessage && (
        <p role="status" className="text-sm text-muted-foreground">
          {noticeText(savedMessage, t)}
        </p>
      )}

      <div className="flex flex-wrap gap-2">
        <Button
          onClick={onSave}
          disabled={phase !== 'done' || prediction === null}
          aria-keyshortcuts={SAVE_SHORTCUT.aria}
          title={t('Save Candidate ({shortcut})', { shortcut: SAVE_SHORTCUT.shown })}
        >
          {t('Save Candidate')}
        </Button>
        <Button
          variant="outline"
          onClick={onNote}
          disabled={!bothResolved || lab.conflict || phase === 'error'}
        >
          {t('Add Research Note')}
        </Button>
        <Button
          variant="outline"
          disabled={!bothResolved}
          onClick={() => lineA && navigate('/pedigree?select=' + encodeURIComponent(lineA.id))}
        >
          {t('View Parent Pedigree')}
        </Button>
      </div>
    </>
  );
}
