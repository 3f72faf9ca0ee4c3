// Settings' Programmes card: every programme on this computer, which one is in use, switching, removal and import.
import { useCallback, useEffect, useState } from 'react';
import { FolderInputIcon, LayersIcon } from 'lucide-react';
import { formatDate } from '@/i18n/format';
import { useTranslate } from '@/i18n/language';
import type { Programme, ProgrammeService } from '@/services/programme-service';
import { Badge } from '@/shell/ui/badge';
import { Button } from '@/shell/ui/button';
import {
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/shell/ui/dialog';
import { FailureAlert, SectionCard } from '../../status';
import { ImportProgrammeDialog } from './ImportProgrammeDialog';
import { programmeCountsText, validationText } from './programme-texts';

export interface ProgrammesCardProps {
  programmes: ProgrammeService;
  /** Runs once the host has switched: the page starts again on the new programme's data. */
  onSwitched: () => void;
}

export function ProgrammesCard({ programmes, onSwitched }: ProgrammesCardProps) {
  const { t, locale } = useTranslate();
  const [list, setList] = useState<Programme[]>();
  const [failure, setFailure] = useState<string>();
  const [switching, setSwitching] = useState<string>();
  const [removing, setRemoving] = useState<Programme>();
  const [importing, setImporting] = useState(false);

  const refresh = useCallback(() => {
    programmes.list().then(setList, (error: Error) => setFailure(error.message));
  }, [programmes]);
  useEffect(refresh, [refresh]);

  const use = async (id: string) => {
    setFailure(undefined);
    setSwitching(id);
    try {
      await programmes.activate(id);
      onSwitched();
    } catch (error) {
      setFailure((error as Error).message);
      setSwitching(undefined);
    }
  };

  const remove = async (programme: Programme) => {
    setRemoving(undefined);
    setFailure(undefined);
    try {
      await programmes.remove(programme.id);
    } catch (error) {
      setFailure((error as Error).message);
    }
    refresh();
  };

  return (
    <SectionCard
      icon={<LayersIcon />}
      title={t('Programmes')}
      className="@container/card"
      contentClassName="flex flex-col gap-3"
    >
      <ul aria-label={t('Programmes')} className="flex flex-col">
        {(list ?? []).map((programme) => (
          <li
            key={programme.id}
            data-programme={programme.id}
            className="flex flex-col gap-2 border-t border-border py-3 text-sm first:border-t-0 @[28rem]/card:flex-row @[28rem]/card:items-start @[28rem]/card:justify-between"
          >
            <div className="flex min-w-0 flex-col gap-1">
              <div className="flex flex-wrap items-center gap-1.5 font-medium">
                {programme.builtin ? t(programme.name) : programme.name}
                {programme.active && <Badge>{t('In use')}</Badge>}
                {programme.builtin && <Badge variant="outline">{t('Built in')}</Badge>}
              </div>
              <p className="text-xs text-muted-foreground">
                {programmeCountsText(programme.counts, t, locale)}
              </p>
              {programme.created && (
                <p className="text-xs text-muted-foreground">
                  {t('Imported {date}', { date: formatDate(programme.created, locale) })}
                </p>
              )}
              <p className="text-xs text-muted-foreground">{validationText(programme, t, locale)}</p>
            </div>
            <div className="flex shrink-0 gap-2">
              {!programme.active && (
                <Button
                  size="sm"
                  variant="outline"
                  disabled={switching !== undefined}
                  aria-label={t('Use {name}', {
                    name: programme.builtin ? t(programme.name) : programme.name,
                  })}
                  onClick={() => void use(programme.id)}
                >
                  {switching === programme.id ? t('Switching…') : t('Use')}
                </Button>
              )}
              {!programme.builtin && !programme.active && (
                <Button
                  size="sm"
                  variant="outline"
                  disabled={switching !== undefined}
                  aria-label={t('Remove {name}', { name: programme.name })}
                  onClick={() => setRemoving(programme)}
                >
                  {t('Remove')}
                </Button>
              )}
            </div>
          </li>
        ))}
      </ul>
      {failure !== undefined && <FailureAlert>{failure}</FailureAlert>}
      <div className="border-t border-border pt-3">
        <Button
          variant="outline"
          size="sm"
          disabled={switching !== undefined}
          onClick={() => setImporting(true)}
        >
          <FolderInputIcon aria-hidden />
          {t('Import programme…')}
        </Button>
      </div>

      <Dialog open={removing !== undefined} onOpenChange={(open) => !open && setRemoving(undefined)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>{t('Remove this programme?')}</DialogTitle>
            <DialogDescription>
              {t(
                'Its reference data, model and saved candidates are deleted from this computer. Your original files are not touched.',
              )}
            </DialogDescription>
          </DialogHeader>
          <p className="text-sm font-medium">{removing?.name}</p>
          <DialogFooter>
            <DialogClose asChild>
              <Button variant="outline">{t('Cancel')}</Button>
            </DialogClose>
            <Button variant="destructive" onClick={() => removing && void remove(removing)}>
              {t('Remove')}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>

      <ImportProgrammeDialog
        open={importing}
        programmes={programmes}
        onOpenChange={(open) => {
          setImporting(open);
          if (!open) refresh();
        }}
        onUse={(id) => {
          setImporting(false);
          void use(id);
        }}
      />
    </SectionCard>
  );
}
