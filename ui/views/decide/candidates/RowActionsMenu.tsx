// A candidate's actions menu, and the export formats and status items its detail panel shares.
import { DownloadIcon, EyeIcon, FlaskConicalIcon, NotebookPenIcon, Trash2Icon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import type { ExportFormat } from '@/services/candidate-export';
import type { Candidate } from '@/services/candidate-types';
import { ActionsMenu } from '@/shell/ui/actions-menu';
import {
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
} from '@/shell/ui/dropdown-menu';
import { STATUS_OPTIONS } from '../shared/candidate-form';

export interface CandidateActions {
  select: (candidate: Candidate) => void;
  editNotes: (candidate: Candidate) => void;
  openInCrossLab: (candidate: Candidate) => void;
  exportOne: (candidate: Candidate, format: ExportFormat) => void;
  changeStatus: (candidate: Candidate, status: string) => void;
  askDelete: (candidate: Candidate) => void;
  changingStatus: boolean;
}

/** The two file formats an export offers, in menu order. */
export const EXPORT_FORMATS: readonly { format: ExportFormat; label: string }[] = [
  { format: 'json', label: 'Export as JSON' },
  { format: 'csv', label: 'Export as CSV' },
];

/** The four statuses as radio items, the current one marked; all disabled while a status change runs. */
export function StatusRadioItems({
  candidate,
  actions,
}: {
  candidate: Candidate;
  actions: Pick<CandidateActions, 'changeStatus' | 'changingStatus'>;
}) {
  const { t } = useTranslate();
  return (
    <DropdownMenuRadioGroup
      value={candidate.reviewStatus}
      onValueChange={(status) => actions.changeStatus(candidate, status)}
    >
      {STATUS_OPTIONS.map((option) => (
        <DropdownMenuRadioItem key={option.value} value={option.value} disabled={actions.changingStatus}>
          {t(option.label)}
        </DropdownMenuRadioItem>
      ))}
    </DropdownMenuRadioGroup>
  );
}

export function RowActionsMenu({ candidate, actions }: { candidate: Candidate; actions: CandidateActions }) {
  const { t } = useTranslate();
  return (
    <ActionsMenu label={t('Actions for {name}', { name: candidate.name })} contentClassName="w-52">
      <DropdownMenuItem onSelect={() => actions.select(candidate)}>
        <EyeIcon aria-hidden />
        {t('View details')}
      </DropdownMenuItem>
      <DropdownMenuItem onSelect={() => actions.editNotes(candidate)}>
        <NotebookPenIcon aria-hidden />
        {t('Edit notes')}
      </DropdownMenuItem>
      <DropdownMenuItem onSelect={() => actions.openInCrossLab(candidate)}>
        <FlaskConicalIcon aria-hidden />
        {t('Open in Cross Lab')}
      </DropdownMenuItem>
      {EXPORT_FORMATS.map(({ format, label }) => (
        <DropdownMenuItem key={format} onSelect={() => actions.exportOne(candidate, format)}>
          <DownloadIcon aria-hidden />
          {t(label)}
        </DropdownMenuItem>
      ))}
      <DropdownMenuSeparator />
      <DropdownMenuLabel>{t('Review status')}</DropdownMenuLabel>
      <StatusRadioItems candidate={candidate} actions={actions} />
      <DropdownMenuSeparator />
      <DropdownMenuItem variant="destructive" onSelect={() => actions.askDelete(candidate)}>
        <Trash2Icon aria-hidden />
        {t('Delete candidate')}
      </DropdownMenuItem>
    </ActionsMenu>
  );
}
