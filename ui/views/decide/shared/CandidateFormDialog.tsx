// The one candidate form, as Cross Lab's "Save Cross Candidate" and the workspace's "Create Candidate" show it.
// The container owns the form, so it decides what closing keeps. Cross Lab saves the analysed pair (its
// parents shown read-only) as a first draft or for review; the workspace takes any pair typed in.
import { useId, type FormEvent } from 'react';
import { CheckIcon, Loader2Icon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { FailureAlert } from '@/shell/status';
import { Button } from '@/shell/ui/button';
import { cn } from '@/shell/ui/cn';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/shell/ui/dialog';
import { Input } from '@/shell/ui/input';
import { Label, labelClasses } from '@/shell/ui/label';
import { AlertLine } from './AlertLine';
import { ExistingCandidateOffer } from './ExistingCandidateOffer';
import { addTypedTag, hasRequiredFields, removeTag, type CandidateForm } from './candidate-form';
import { noticeText } from '@/shell/notice';
import { NotesField } from './NotesField';
import { ReviewStatusField } from './ReviewStatusField';
import { TagEditor } from './TagEditor';
import { useOpenerFocus } from './use-opener-focus';

export type CandidateFormVariant = 'cross-lab' | 'manual';

interface VariantTexts {
  title: string;
  description: string;
  notesLabel: string;
  notesPlaceholder: string;
  statusLabel: string;
  tagsLabel: string;
  tagPlaceholder: string;
  removeTag: string;
}

const VARIANTS: Record<CandidateFormVariant, VariantTexts> = {
  'cross-lab': {
    title: 'Save Cross Candidate',
    description: 'Saved to your local workspace on this device.',
    notesLabel: 'Research notes',
    notesPlaceholder: 'Why this pair is worth reviewing…',
    statusLabel: 'Review status',
    tagsLabel: 'Tags (optional)',
    tagPlaceholder: 'Add tag',
    removeTag: 'Remove tag {tag}',
  },
  manual: {
    title: 'Create Candidate',
    description: 'Add a cross candidate to your workspace.',
    notesLabel: 'Notes',
    notesPlaceholder: 'Why is this pair worth reviewing?',
    statusLabel: 'Status',
    tagsLabel: 'Tags',
    tagPlaceholder: 'tag',
    removeTag: 'Remove {tag}',
  },
};

export interface CandidateFormDialogProps {
  variant: CandidateFormVariant;
  open: boolean;
  form: CandidateForm;
  saving: boolean;
  onChange: (update: (form: CandidateForm) => CandidateForm) => void;
  /** Escape, a click outside or the corner button. */
  onDismiss: () => void;
  /** "Cancel". */
  onCancel: () => void;
  onSave: () => void;
  /** The pair's newest research note, offered as the candidate's notes (Cross Lab). */
  latestNote?: string | null;
  /** A candidate that already holds this pair, offered to be updated instead (Cross Lab). */
  existing?: { name: string } | null;
  updating?: boolean;
  onUpdateExisting?: () => void;
}

export function CandidateFormDialog({
  variant,
  open,
  form,
  saving,
  onChange,
  onDismiss,
  onCancel,
  onSave,
  latestNote = null,
  existing = null,
  updating = false,
  onUpdateExisting,
}: CandidateFormDialogProps) {
  const { t } = useTranslate();
  const texts = VARIANTS[variant];
  const crossLab = variant === 'cross-lab';
  const tagsId = useId();
  const set = (patch: Partial<CandidateForm>) => onChange((current) => ({ ...current, ...patch }));
  // A typed-in pair cannot be sent without its parents and name; in Cross Lab the store's answer explains a blank name.
  const ready = crossLab || hasRequiredFields(form);
  const busy = saving || updating;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!busy && ready) onSave();
  };
  const message = form.message === null ? null : noticeText(form.message, t);
  const returnFocus = useOpenerFocus(open);

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onDismiss()}>
      <DialogContent onCloseAutoFocus={returnFocus}>
        <form onSubmit={submit} className="grid gap-4">
          <DialogHeader>
            <DialogTitle>{t(texts.title)}</DialogTitle>
            <DialogDescription>{t(texts.description)}</DialogDescription>
          </DialogHeader>
          <div className="grid grid-cols-2 gap-3">
            {(['A', 'B'] as const).map((slot) => {
              const field = slot === 'A' ? 'parentA' : 'parentB';
              return (
                <Label key={slot}>
                  {t(`Parent ${slot}`)}
                  {crossLab ? (
                    <Input value={form[field]} readOnly className="bg-muted font-mono" />
                  ) : (
                    <Input
                      value={form[field]}
                      placeholder={slot === 'A' ? 'GID_1233' : 'GID_3494'}
                      className="font-mono"
                      onChange={(event) => set({ [field]: event.target.value })}
                    />
                  )}
                </Label>
              );
            })}
          </div>
          <div className="flex flex-col gap-1.5">
            <Label>
              {t('Candidate name')}
              <Input
                value={form.name}
                placeholder={crossLab ? undefined : t('My cross candidate')}
                aria-invalid={(!crossLab && message !== null) || undefined}
                onChange={(event) => set({ name: event.target.value })}
              />
            </Label>
            {!crossLab && message !== null && <FailureAlert>{message}</FailureAlert>}
          </div>
          <div className="flex flex-col gap-1.5">
            <NotesField
              label={t(texts.notesLabel)}
              value={form.notes}
              onValue={(notes) => set({ notes })}
              placeholder={t(texts.notesPlaceholder)}
              counter={crossLab}
            />
            {latestNote !== null && (
              <Button
                size="sm"
                variant="outline"
                className="self-start"
                disabled={form.notes === latestNote}
                onClick={() => set({ notes: latestNote })}
              >
                {t('Use the latest research note')}
              </Button>
            )}
          </div>
          <ReviewStatusField
            label={texts.statusLabel}
            chips={crossLab}
            value={form.reviewStatus}
            onChange={(reviewStatus) => set({ reviewStatus })}
          />
          <div className="flex flex-col gap-1.5">
            <span id={tagsId} className={labelClasses}>
              {t(texts.tagsLabel)}
            </span>
            <TagEditor
              tags={form.tags}
              input={form.tagInput}
              onInput={(tagInput) => set({ tagInput })}
              onAdd={() => onChange(addTypedTag)}
              onRemove={(tag) => onChange((current) => removeTag(current, tag))}
              placeholder={texts.tagPlaceholder}
              removeLabel={texts.removeTag}
              // Cross Lab names the input by its placeholder; the workspace by the "Tags" caption.
              labelledBy={crossLab ? undefined : tagsId}
              addButton={crossLab}
            />
          </div>
          {existing !== null && onUpdateExisting && (
            <ExistingCandidateOffer
              name={existing.name}
              busy={busy}
              updating={updating}
              onUpdate={onUpdateExisting}
            />
          )}
          {crossLab && message !== null && <AlertLine>{message}</AlertLine>}
          <DialogFooter className={cn(crossLab && 'items-center sm:justify-between')}>
            {crossLab && (
              <span className="text-xs text-muted-foreground">
                {t('Local SQLite workspace · no cloud sync')}
              </span>
            )}
            <div className="flex gap-2">
              <Button variant="outline" onClick={onCancel}>
                {t('Cancel')}
              </Button>
              <Button type="submit" disabled={busy || !ready}>
                {saving ? <Loader2Icon className="animate-spin" aria-hidden /> : <CheckIcon aria-hidden />}
                {saving ? t('Saving…') : t('Save Candidate')}
              </Button>
            </div>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
