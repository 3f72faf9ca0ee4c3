// "Paste IDs": a list of line identifiers typed or pasted by the breeder, checked against the reference lines.
import { useState } from 'react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import type { LineRecord } from '@/services/reference-types';
import { Button } from '@/shell/ui/button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/shell/ui/dialog';
import { Textarea } from '@/shell/ui/textarea';
import { matchPastedIds, parsePastedIds } from './pasted-ids';

export function PasteIdsDialog({
  open,
  onOpenChange,
  lines,
  onApply,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  lines: readonly LineRecord[];
  /** The identifiers that name a line, as the dataset writes them. */
  onApply: (ids: string[]) => void;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  const [text, setText] = useState('');
  const { found, missing } = matchPastedIds(parsePastedIds(text), lines);
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{t('Paste IDs')}</DialogTitle>
          <DialogDescription>
            {t('One LINE_ID per line, or separated by commas or spaces.')}
          </DialogDescription>
        </DialogHeader>
        <Textarea
          value={text}
          onChange={(event) => setText(event.target.value)}
          aria-label={t('Paste IDs')}
          className="min-h-40 font-mono"
          spellCheck={false}
        />
        <p className="text-sm text-muted-foreground" aria-live="polite">
          {t('{found} found · {missing} not in the dataset', {
            found: format.count(found.length),
            missing: format.count(missing.length),
          })}
          {missing.length > 0 && (
            <span className="mt-1 block truncate font-mono text-xs" title={missing.join(', ')}>
              {missing.slice(0, 8).join(', ')}
              {missing.length > 8 ? ' …' : ''}
            </span>
          )}
        </p>
        <DialogFooter>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            {t('Cancel')}
          </Button>
          <Button
            disabled={found.length === 0}
            onClick={() => {
              onApply(found);
              onOpenChange(false);
            }}
          >
            {t('Apply')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
