// The Create dialog for a manual candidate; the workspace owns the form so "Cancel" can keep what was typed.
import { useId, type FormEvent } from 'react';
import { CheckIcon, Loader2Icon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import type { ReviewStatus } from '@/services/candidate-types';
import { Button } from '@/shell/ui/button';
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
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/shell/ui/select';
import { Textarea } from '@/shell/ui/textarea';
import { STATUS_OPTIONS, noticeText, type Notice } from './workspace-logic';

export const NOTES_LIMIT = 2000;

export interface CreateForm {
  parentA: string;
  parentB: string;
  name: string;
  notes: string;
  reviewStatus: ReviewStatus;
  tags: string[];
  tagInput: string;
  message: Notice | null;
}

export const EMPTY_CREATE_FORM: CreateForm = {
  parentA: '',
  parentB: '',
  name: '',
  notes: '',
  reviewStatus: 'draft',
  tags: [],
  tagInput: '',
  message: null,
};

/** Enter adds the trimmed text unless blank or already listed; the input empties either way. */
export function addTypedTag(form: CreateForm): CreateForm {
  const tag = form.tagInput.trim();
  const tags = tag !== '' && !form.tags.includes(tag) ? [...form.tags, tag] : form.tags;
  return { ...form, tags, tagInput: '' };
}

export function canCreate(form: CreateForm): boolean {
  return form.parentA.trim() !== '' && form.parentB.trim() !== '' && form.name.trim() !== '';
}

export interface CreateCandidateDialogProps {
  open: boolean;
  form: CreateForm;
  creating: boolean;
  onChange: (update: (form: CreateForm) => CreateForm) => void;
  /** Escape, a click outside or the corner button: the form is reset. */
  onDismiss: () => void;
  /** "Cancel": closes and keeps the form for the next opening. */
  onCancel: () => void;
  onSave: () => void;
}

export function CreateCandidateDialog({
  open,
  form,
  creating,
  onChange,
  onDismiss,
  onCancel,
  onSave,
}: CreateCandidateDialogProps) {
  const { t } = useTranslate();
  const statusId = useId();
  const tagsId = useId();
  const set = (patch: Partial<CreateForm>) => onChange((current) => ({ ...current, ...patch }));
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!creating && canCreate(form)) onSave();
  };
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onDismiss()}>
      <DialogContent>
        <form onSubmit={submit} className="grid gap-4">
          <DialogHeader>
            <DialogTitle>{t('Create Candidate')}</DialogTitle>
            <DialogDescription>{t('Add a cross candidate to your workspace.')}</DialogDescription>
          </DialogHeader>
          <div className="grid grid-cols-2 gap-3">
            <label className="flex flex-col gap-1.5 text-sm font-medium">
              {t('Parent A')}
              <Input
                value={form.parentA}
                placeholder="GID_1233"
                className="font-mono"
                onChange={(event) => set({ parentA: event.target.value })}
              />
            </label>
            <label className="flex flex-col gap-1.5 text-sm font-medium">
              {t('Parent B')}
              <Input
                value={form.parentB}
                placeholder="GID_3494"
                className="font-mono"
                onChange={(event) => set({ parentB: event.target.value })}
              />
            </label>
          </div>
          <div className="flex flex-col gap-1.5">
            <label className="flex flex-col gap-1.5 text-sm font-medium">
              {t('Candidate name')}
              <Input
                value={form.name}
                placeholder={t('My cross candidate')}
                aria-invalid={form.message !== null || undefined}
                onChange={(event) => set({ name: event.target.value })}
              />
            </label>
            {form.message !== null && (
              <p role="alert" className="text-sm text-destructive">
                {noticeText(form.message, t)}
              </p>
            )}
          </div>
          <label className="flex flex-col gap-1.5 text-sm font-medium">
            {t('Notes')}
            <Textarea
              value={form.notes}
              maxLength={NOTES_LIMIT}
              placeholder={t('Why is this pair worth reviewing?')}
              onChange={(event) => set({ notes: event.target.value.slice(0, NOTES_LIMIT) })}
            />
          </label>
          <div className="grid grid-cols-[auto_1fr] items-start gap-x-3 gap-y-4">
            <span className="pt-1.5 text-sm font-medium" id={statusId}>
              {t('Status')}
            </span>
            <Select
              value={form.reviewStatus}
              onValueChange={(value) => set({ reviewStatus: value as ReviewStatus })}
            >
              <SelectTrigger aria-labelledby={statusId} className="w-44">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {STATUS_OPTIONS.map((option) => (
                  <SelectItem key={option.value} value={option.value}>
                    {t(option.label)}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
            <span className="pt-1.5 text-sm font-medium" id={tagsId}>
              {t('Tags')}
            </span>
            <div className="flex flex-col gap-2">
              <TagChips
                tags={form.tags}
                aria-labelledby={tagsId}
                removeLabel={(tag) => t('Remove {tag}', { tag })}
                onRemove={(tag) =>
                  onChange((current) => ({ ...current, tags: current.tags.filter((kept) => kept !== tag) }))
                }
              />
              <Input
                value={form.tagInput}
                placeholder={t('tag')}
                aria-labelledby={tagsId}
                className="h-7 max-w-48 text-xs"
                onChange={(event) => set({ tagInput: event.target.value })}
                onKeyDown={(event) => {
                  // Enter adds a tag here; it must not submit the form.
                  if (event.key === 'Enter') {
                    event.preventDefault();
                    onChange(addTypedTag);
                  }
                }}
              />
            </div>
          </div>
          <DialogFooter>
            <Button variant="outline" onClick={onCancel}>
              {t('Cancel')}
            </Button>
            <Button type="submit" disabled={creating || !canCreate(form)}>
              {creating ? <Loader2Icon className="animate-spin" aria-hidden /> : <CheckIcon aria-hidden />}
              {t('Save Candidate')}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
