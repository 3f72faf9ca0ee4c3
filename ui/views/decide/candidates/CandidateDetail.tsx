// The detail column: one candidate's pair, status, notes, saved estimates, review history and actions.
import { useState, type ReactNode } from 'react';
import {
  ChevronDownIcon,
  DownloadIcon,
  FlaskConicalIcon,
  GitForkIcon,
  NotebookPenIcon,
  Trash2Icon,
} from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { useTraits } from '@/programme/trait-table-context';
import { TraitEvidenceMark } from '@/shell/trait-evidence';
import { useFormat } from '@/i18n/use-format';
import type { Candidate } from '@/services/candidate-types';
import { Badge } from '@/shell/ui/badge';
import { Button } from '@/shell/ui/button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '@/shell/ui/card';
import { cn } from '@/shell/ui/cn';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from '@/shell/ui/dropdown-menu';
import { DetailRow, SectionCaption } from '@/shell/status';
import { withTag } from '../shared/candidate-form';
import { PairNotesList } from '../shared/PairNotesList';
import { TagEditor } from '../shared/TagEditor';
import { usePairNotes } from '../shared/use-pair-notes';
import { ReviewHistory } from './ReviewHistory';
import type { CandidateActions } from './RowActionsMenu';
import { EXPORT_FORMATS, StatusRadioItems } from './RowActionsMenu';
import { statusBadgeClass } from './StatusBadge';
import { bundleVersionOf, savedEstimates } from './saved-analysis';
import { shownStatus } from './workspace-logic';

export interface DetailActions extends CandidateActions {
  viewPedigree: () => void;
  changeTags: (candidate: Candidate, tags: string[]) => void;
  changingTags: boolean;
}

/** The candidate's tags, each removable, and an input to add one; every change is saved at once. */
function TagsSection({ candidate, actions }: { candidate: Candidate; actions: DetailActions }) {
  const { t } = useTranslate();
  const [input, setInput] = useState('');
  const add = () => {
    const tags = withTag(candidate.tags, input);
    setInput('');
    if (tags.length !== candidate.tags.length) actions.changeTags(candidate, tags);
  };
  return (
    <Section title={t('Tags')} label={t('Candidate tags')}>
      <TagEditor
        tags={candidate.tags}
        input={input}
        onInput={setInput}
        onAdd={add}
        onRemove={(tag) =>
          actions.changeTags(
            candidate,
            candidate.tags.filter((kept) => kept !== tag),
          )
        }
        placeholder="Add tag"
        removeLabel="Remove tag {tag}"
        addButton
        disabled={actions.changingTags}
      />
    </Section>
  );
}

// The shared detail row, as dense as the column is.
const DENSE_ROW = {
  className: 'items-center gap-3 py-1.5 text-sm',
  valueClassName: 'min-w-0 font-normal',
} as const;

function Section({ title, label, children }: { title: string; label: string; children: ReactNode }) {
  return (
    <section aria-label={label} className="flex flex-col gap-2 border-t border-border pt-3">
      <SectionCaption as="h3">{title}</SectionCaption>
      {children}
    </section>
  );
}

function SavedEstimatesSection({ candidate }: { candidate: Candidate }) {
  const { t, locale } = useTranslate();
  const traits = useTraits();
  const saved = savedEstimates(candidate, { t, locale, traits });
  return (
    <Section title={t('Saved Modeled Estimates')} label={t('Saved modeled estimates')}>
      {candidate.tags.includes('demo') && <Badge variant="caution">{t('Illustrative')}</Badge>}
      {saved ? (
        <div className="flex flex-col gap-1 text-sm">
          <ul className="flex flex-col gap-0.5 text-xs tabular-nums">
            {saved.predictions.map((line, index) => (
              <li key={line}>
                {line}
                <TraitEvidenceMark code={saved.traitCodes[index] ?? ''} className="ml-1" />
              </li>
            ))}
          </ul>
          {saved.objectives !== null && (
            <p className="text-xs">
              <span className="text-muted-foreground">{t('Objectives:')}</span> {saved.objectives}
            </p>
          )}
          {saved.weights !== null && (
            <p className="text-xs">
              <span className="text-muted-foreground">{t('Weights:')}</span> {saved.weights}
            </p>
          )}
          {saved.score !== null && (
            <p className="text-xs">
              <span className="text-muted-foreground">{t('Prioritization Score:')}</span>{' '}
              <span className="font-medium tabular-nums">{saved.score}</span>
            </p>
          )}
        </div>
      ) : (
        <p className="text-sm text-muted-foreground">{t('No estimates saved.')}</p>
      )}
      <p className="text-xs text-muted-foreground">
        {t('For candidate prioritization; not a substitute for field trials.')}
      </p>
    </Section>
  );
}

export function CandidateDetail({
  candidate,
  actions,
}: {
  candidate: Candidate | null;
  actions: DetailActions;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  // The pair's other notes (Cross Lab's and other candidates'), beside the candidate's own.
  const pairNotes = usePairNotes(candidate?.parentA, candidate?.parentB, {
    version: candidate?.updatedAt,
    exceptCandidate: candidate?.id,
  });
  if (!candidate) {
    return (
      <Card size="sm">
        <CardHeader>
          <CardTitle>{t('Candidate details')}</CardTitle>
          <CardDescription>{t('Select a candidate to view its details.')}</CardDescription>
        </CardHeader>
      </Card>
    );
  }
  const bundle = bundleVersionOf(candidate);
  return (
    <Card size="sm">
      <CardHeader>
        <CardTitle className="text-base break-words">{candidate.name}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <dl className="flex flex-col">
          <DetailRow {...DENSE_ROW} label={t('Parent pair')}>
            <span className="font-mono text-xs">
              {candidate.parentA} × {candidate.parentB}
            </span>
          </DetailRow>
          <DetailRow {...DENSE_ROW} label={t('Review status')}>
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <button
                  type="button"
                  aria-label={t('Change candidate review status')}
                  disabled={actions.changingStatus}
                  className={cn(
                    'inline-flex items-center gap-1 rounded-md px-2 py-0.5 text-xs font-medium outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:opacity-50',
                    statusBadgeClass(candidate.reviewStatus),
                  )}
                >
                  {shownStatus(candidate.reviewStatus, t)}
                  <ChevronDownIcon className="size-3" aria-hidden />
                </button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="end">
                <StatusRadioItems candidate={candidate} actions={actions} />
              </DropdownMenuContent>
            </DropdownMenu>
          </DetailRow>
          <DetailRow {...DENSE_ROW} label={t('Model bundle')}>
            {bundle !== null ? (
              <span className="font-mono text-xs">{bundle}</span>
            ) : (
              <span className="text-muted-foreground">{t('Not recorded')}</span>
            )}
          </DetailRow>
          <DetailRow {...DENSE_ROW} label={t('Date created')}>
            <span className="tabular-nums">{format.date(candidate.createdAt)}</span>
          </DetailRow>
          <DetailRow {...DENSE_ROW} label={t('Last updated')}>
            <span className="tabular-nums">{format.date(candidate.updatedAt)}</span>
          </DetailRow>
        </dl>

        <Section title={t('Research Notes')} label={t('Research notes')}>
          {candidate.notes ? (
            <p className="max-h-40 overflow-y-auto text-sm break-words whitespace-pre-wrap">
              {candidate.notes}
            </p>
          ) : (
            <p className="text-sm text-muted-foreground">{t('No research notes yet.')}</p>
          )}
          {(pairNotes.failed || (pairNotes.notes?.length ?? 0) > 0) && <PairNotesList {...pairNotes} />}
        </Section>

        <TagsSection key={candidate.id} candidate={candidate} actions={actions} />

        <SavedEstimatesSection candidate={candidate} />

        <Section title={t('Review History')} label={t('Review history')}>
          <ReviewHistory candidate={candidate} />
        </Section>

        <div className="flex flex-col gap-2 border-t border-border pt-3">
          {/* Two to a row when they fit, each on its own row when a translation is longer. */}
          <div className="flex flex-wrap gap-2 [&>button]:flex-auto [&>button]:gap-1 [&>button]:px-2 [&>button]:text-xs [&>button_svg]:size-3.5">
            <Button variant="outline" size="sm" onClick={() => actions.editNotes(candidate)}>
              <NotebookPenIcon aria-hidden />
              {t('Edit Notes')}
            </Button>
            <Button variant="outline" size="sm" onClick={() => actions.openInCrossLab(candidate)}>
              <FlaskConicalIcon aria-hidden />
              {t('Open in Cross Lab')}
            </Button>
            <Button variant="outline" size="sm" onClick={actions.viewPedigree}>
              <GitForkIcon aria-hidden />
              {t('View Pedigree')}
            </Button>
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <Button variant="outline" size="sm">
                  <DownloadIcon aria-hidden />
                  {t('Export Candidate')}
                </Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="end">
                {EXPORT_FORMATS.map(({ format, label }) => (
                  <DropdownMenuItem key={format} onSelect={() => actions.exportOne(candidate, format)}>
                    {t(label)}
                  </DropdownMenuItem>
                ))}
              </DropdownMenuContent>
            </DropdownMenu>
          </div>
          <Button
            variant="destructive"
            size="sm"
            className="w-full"
            onClick={() => actions.askDelete(candidate)}
          >
            <Trash2Icon aria-hidden />
            {t('Delete Candidate')}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
