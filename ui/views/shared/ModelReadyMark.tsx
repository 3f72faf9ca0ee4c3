// The mark of a line that is genotyped and accepted as a parent for every trait, wherever lines are listed.
import { BadgeCheckIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/shell/ui/tooltip';

export function ModelReadyMark() {
  const { t } = useTranslate();
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <span role="img" aria-label={t('Model-ready')} className="inline-flex text-primary">
          <BadgeCheckIcon aria-hidden className="size-3.5" />
        </span>
      </TooltipTrigger>
      <TooltipContent>{t('Model-ready: genotyped and eligible for every modelled trait')}</TooltipContent>
    </Tooltip>
  );
}
