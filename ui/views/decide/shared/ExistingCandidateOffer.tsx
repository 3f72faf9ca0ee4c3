// In Cross Lab's form: the pair is already saved under another name, and may update that candidate instead.
import { Loader2Icon, RefreshCwIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { Button } from '@/shell/ui/button';

interface ExistingCandidateOfferProps {
  name: string;
  busy: boolean;
  updating: boolean;
  onUpdate: () => void;
}

export function ExistingCandidateOffer({ name, busy, updating, onUpdate }: ExistingCandidateOfferProps) {
  const { t } = useTranslate();
  return (
    <div
      role="status"
      className="flex flex-col gap-2 rounded-lg border border-border bg-secondary/50 px-3 py-2 text-sm"
    >
      <span>{t('This pair is already saved as "{name}".', { name })}</span>
      <Button size="sm" variant="outline" className="self-start" disabled={busy} onClick={onUpdate}>
        {updating ? <Loader2Icon className="animate-spin" aria-hidden /> : <RefreshCwIcon aria-hidden />}
        {t('Update the existing candidate')}
      </Button>
      <span className="text-xs text-muted-foreground">
        {t('Its estimates, score and analysis are replaced; its notes and tags are kept.')}
      </span>
    </div>
  );
}
