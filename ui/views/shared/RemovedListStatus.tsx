// The status line left after a list of lines is removed, with the Undo that brings it back.
import { useTranslate } from '@/i18n/language';
import { Button } from '@/shell/ui/button';
import { listSourceTexts, type ListSource } from './PastedListChip';

export function RemovedListStatus({
  onUndo,
  source = 'pasted',
}: {
  onUndo: () => void;
  source?: ListSource;
}) {
  const { t } = useTranslate();
  return (
    <p role="status" className="flex items-center gap-2 text-sm text-muted-foreground">
      {t(listSourceTexts(source).removed)}
      <Button variant="link" size="xs" className="px-0" onClick={onUndo}>
        {t('Undo')}
      </Button>
    </p>
  );
}
