// The form that saves the analysed pair as a candidate; the container owns its state and the save itself.
import type { FormEvent } from 'react';
import { Loader2Icon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import type { ReviewStatus } from '@/services/candidate-types';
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
import { TagChips } from '@/shell/ui/tag-chips';
import { Textarea } from '@/shell/ui/textarea';
import { TEXT_LIMIT } from './ResearchNoteDialog';

export interface SaveForm {
  open: boolean;
  name: string;
  notes: string;
  reviewStatus: Extract<ReviewStatus, 'draft' | 'review'>;
  tags: string[];
  tagInput: string;
  message: string | null;
  saving: boolean;
}

export const CLOSED_SAVE_FORM: SaveForm = {
  open: false,
  name: '',
  notes: '',
  reviewStatus: 'draft',
  tags: [],
  tagInput: '',
  message: null,
  saving: false,
};

/** Trimmed, not blank and not yet listed (case-sensitive); the input empties either way. */
export function addTag(form: SaveForm): SaveForm {
  const tag = form.tagInput.trim();
  const tags = tag !== '' && !form.tags.includes(tag) ? [...form.tags, tag] : form.tags;
  return { ...form, tags, tagInput: '' };
}

export interface SaveCandidateDialogProps {
  form: SaveForm;
  onChange: (update: (form: SaveForm) => SaveForm) => void;
  onSave: () => void;
  idA: string;
  idB: string;
}

const STATUSES: [SaveForm['reviewStatus'], string][] = [
  ['draft', 'Draft'],
  ['review', 'For Review'],
];

export function SaveCandidateDialog({ form, onChange, onSave, idA, idB }: SaveCandidateDialogProps) {
  const { t } = useTranslate();
  const set = (patch: Partial<SaveForm>) => onChange((current) => ({ ...current, ...patch }));
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave();
  };
  return (
    <Dialog open={form.open} onOpenChange={(open) => set({ open })}>
      <DialogContent>
        <form onSubmit={submit} className="grid gap-4">
          <DialogHeader>
            <DialogTitle>{t('Save Cross Candidate')}</DialogTitle>
            <DialogDescription>{t('Saved to your local workspace on this device.')}</DialogDescription>
          </DialogHeader>
          <div className="grid grid-cols-2 gap-3">
            <label className="flex flex-col gap-1.5 text-sm font-medium">
              {t('Parent A')}
              <Input value={idA} readOnly className="bg-muted font-mono" />
            </label>
            <label className="flex flex-col gap-1.5 text-sm font-medium">
              {t('Parent B')}
              <Input value={idB} readOnly className="bg-muted font-mono" />
            </label>
          </div>
          <label className="flex flex-col gap-1.5 text-sm font-medium">
            {t('Candidate name')}
            <Input value={form.name} onChange={(event) => set({ name: event.target.value })} />
          </label>
          <div className="flex flex-col gap-1.5">
            <label className="flex flex-col gap-1.5 text-sm font-medium">
              {t('Research notes')}
              <Textarea
                value={form.notes}
                maxLength={TEXT_LIMIT}
                placeholder={t('Why this pair is worth reviewing…')}
                onChange={(event) => set({ notes: event.target.value.slice(0, TEXT_LIMIT) })}
              />
            </label>
            <span className="text-right text-xs text-muted-foreground tabular-nums">
              {form.notes.length} / {TEXT_LIMIT}
            </span>
          </div>
          <fieldset className="flex flex-col gap-1.5">
            <legend className="mb-1.5 text-sm font-medium">{t('Review status')}</legend>
            <div className="flex gap-2">
              {STATUSES.map(([value, label]) => (
                <Button
                  key={value}
                  size="sm"
                  variant={form.reviewStatus === value ? 'default' : 'outline'}
                  aria-pressed={form.reviewStatus === value}
                  className="rounded-full"
                  onClick={() => set({ reviewStatus: value })}
                >
                  {t(label)}
                </Button>
              ))}
            </div>
          </fieldset>
          <fieldset className="flex flex-col gap-1.5">
            <legend className="mb-1.5 text-sm font-medium">{t('Tags (optional)')}</legend>
            <TagChips
              tags={form.tags}
              removeLabel={(tag) => t('Remove tag {tag}', { tag })}
              onRemove={(tag) =>
                onChange((current) => ({ ...current, tags: current.tags.filter((x) => x !== tag) }))
              }
            />
            <div className="flex gap-2">
              <Input
                value={form.tagInput}
                placeholder={t('Add tag')}
                aria-label={t('Add tag')}
                className="h-7 max-w-48 text-xs"
                onChange={(event) => set({ tagInput: event.target.value })}
                onKeyDown={(event) => {
                  if (event.key === 'Enter') {
                    event.preventDefault();
                    onChange(addTag);
                  }
                }}
              />
              <Button size="sm" variant="outline" onClick={() => onChange(addTag)}>
                {t('Add')}
              </Button>
            </div>
          </fieldset>
          {form.message !== null && (
            <div
              role="alert"
              className="rounded-lg border border-destructive/40 bg-destructive/5 px-3 py-2 text-sm text-destructive"
            >
              {form.message}
            </div>
          )}
          <DialogFooter className="items-center sm:justify-between">
            <span className="text-xs text-muted-foreground">
              {t('Local SQLite workspace · no cloud sync')}
            </span>
            <div className="flex gap-2">
              <Button variant="outline" onClick={() => set({ open: false })}>
                {t('Cancel')}
              </Button>
              <Button type="submit" disabled={form.saving} className={cn(form.saving && 'gap-1.5')}>
                {form.saving && <Loader2Icon className="animate-spin" aria-hidden />}
                {form.saving ? t('Saving…') : t('Save Candidate')}
              </Button>
            </div>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
