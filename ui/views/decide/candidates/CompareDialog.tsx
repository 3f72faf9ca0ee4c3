// Two or three saved candidates side by side, from what was saved with them only, and exported as CSV.
import { FileDownIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { useTraits } from '@/programme/trait-table-context';
import { noticeText } from '@/shell/notice';
import type { Candidate } from '@/services/candidate-types';
import { Button } from '@/shell/ui/button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/shell/ui/dialog';
import { cn } from '@/shell/ui/cn';
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from '@/shell/ui/table';
import { comparisonRows } from './saved-analysis';
import { useComparisonExport } from './use-comparison-export';

export interface CompareDialogProps {
  candidates: readonly Candidate[] | null;
  onClose: () => void;
}

function ComparisonTable({ candidates }: { candidates: readonly Candidate[] }) {
  const { t, locale } = useTranslate();
  const traits = useTraits();
  const rows = comparisonRows(candidates, { t, locale, traits });
  return (
    // Fixed columns that share the dialog's width and wrap their text, so the last candidate is never cut off.
    <Table className="table-fixed">
      <TableHeader>
        <TableRow className="hover:bg-transparent">
          <TableHead className="w-36 whitespace-normal">{t('Attribute')}</TableHead>
          {candidates.map((candidate) => (
            <TableHead
              key={candidate.id}
              className="whitespace-normal text-foreground [overflow-wrap:anywhere]"
            >
              {candidate.name}
            </TableHead>
          ))}
        </TableRow>
      </TableHeader>
      <TableBody>
        {rows.map((row) => (
          <TableRow key={row.label} className="hover:bg-transparent">
            <TableHead scope="row" className="align-top font-medium whitespace-normal">
              {row.label}
            </TableHead>
            {row.values.map((value, index) => (
              <TableCell
                key={candidates[index].id}
                className={cn(
                  'align-top whitespace-normal [overflow-wrap:anywhere]',
                  value === null ? 'text-muted-foreground' : row.mono && 'font-mono text-xs',
                )}
              >
                {value ?? t('Not saved')}
              </TableCell>
            ))}
          </TableRow>
        ))}
      </TableBody>
    </Table>
  );
}

export function CompareDialog({ candidates, onClose }: CompareDialogProps) {
  const { t } = useTranslate();
  const comparisonExport = useComparisonExport();
  const close = () => {
    comparisonExport.clear();
    onClose();
  };
  const comparable = candidates !== null && candidates.length >= 2;
  return (
    <Dialog open={candidates !== null} onOpenChange={(open) => !open && close()}>
      <DialogContent className="sm:max-w-4xl">
        <DialogHeader>
          <DialogTitle>{t('Compare saved candidates')}</DialogTitle>
          <DialogDescription>
            {t('Saved estimates only. Missing values are not recalculated.')}
          </DialogDescription>
        </DialogHeader>
        {candidates &&
          (candidates.length < 2 ? (
            <p role="status" className="text-sm text-muted-foreground">
              {t('Select 2–3 saved candidates to compare.')}
            </p>
          ) : (
            // A grid item grows to its content's width unless allowed to shrink.
            <div className="min-w-0">
              <ComparisonTable candidates={candidates} />
            </div>
          ))}
        <div className="flex flex-col gap-1 text-xs text-muted-foreground">
          <p>
            {t(
              'Relative application score used to prioritize candidate pairs; not a probability of breeding success.',
            )}
          </p>
          <p>
            {t('Scores from different objectives, weights or candidate pools are not directly comparable.')}
          </p>
        </div>
        {comparisonExport.notice !== null && (
          <p role="status" className="text-sm break-all text-muted-foreground">
            {noticeText(comparisonExport.notice, t)}
          </p>
        )}
        <DialogFooter>
          <Button
            variant="outline"
            disabled={!comparable || comparisonExport.exporting}
            onClick={() => candidates && void comparisonExport.run(candidates)}
          >
            <FileDownIcon aria-hidden />
            {t('Export comparison as CSV')}
          </Button>
          <Button variant="outline" onClick={close}>
            {t('Back to Workspace')}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
