// The status line left after a pasted list is removed, with the Undo that brings it back.
import { useTranslate } from '@/i18n/language';
import { Button } from '@/shell/ui/button';

export function RemovedListStatus({ onUndo }: { onUndo: () => void }) {
  const { t } = useTranslate();
  return (
    <p role="status" className="flex items-center gap-2 text-sm text-muted-foreground">
      {t('Pasted list removed.')}
      <Button variant="link" size="xs" className="px-0" onClick={onUndo}>
        {t('Undo')}
      </Button>
    </p>
  );
}
