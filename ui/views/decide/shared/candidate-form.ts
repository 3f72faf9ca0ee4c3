// The one candidate form behind Cross Lab's save dialog and the workspace's Create dialog: its fields and rules.
import type { ReviewStatus } from '@/services/candidate-types';
import type { Notice } from '@/shell/notice';

/** The review statuses in their fixed order, with their shown texts. */
export const STATUS_OPTIONS: readonly { value: ReviewStatus; label: string }[] = [
  { value: 'draft', label: 'Draft' },
  { value: 'review', label: 'For Review' },
  { value: 'reviewed', label: 'Reviewed' },
  { value: 'archived', label: 'Archived' },
];

export interface CandidateForm {
  parentA: string;
  parentB: string;
  name: string;
  notes: string;
  reviewStatus: ReviewStatus;
  tags: string[];
  tagInput: string;
  message: Notice | null;
}

export const EMPTY_CANDIDATE_FORM: CandidateForm = {
  parentA: '',
  parentB: '',
  name: '',
  notes: '',
  reviewStatus: 'draft',
  tags: [],
  tagInput: '',
  message: null,
};

/** The list with `typed` appended, trimmed, unless it is blank or already listed (case-sensitive). */
export function withTag(tags: readonly string[], typed: string): string[] {
  const tag = typed.trim();
  return tag !== '' && !tags.includes(tag) ? [...tags, tag] : [...tags];
}

/** Adds the typed tag as `withTag` does; the input empties either way. */
export function addTypedTag(form: CandidateForm): CandidateForm {
  return { ...form, tags: withTag(form.tags, form.tagInput), tagInput: '' };
}

/** The tags a saved form carries: a tag typed without pressing Enter is kept too. */
export function formTags(form: CandidateForm): string[] {
  return withTag(form.tags, form.tagInput);
}

export function removeTag(form: CandidateForm, tag: string): CandidateForm {
  return { ...form, tags: form.tags.filter((kept) => kept !== tag) };
}

/** Both parents and a name, none of them blank: what a typed-in candidate needs before it can be saved. */
export function hasRequiredFields(form: CandidateForm): boolean {
  return form.parentA.trim() !== '' && form.parentB.trim() !== '' && form.name.trim() !== '';
}
