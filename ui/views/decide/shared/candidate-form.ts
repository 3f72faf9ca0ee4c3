// The one candidate form behind Cross Lab's save dialog and the workspace's Create dialog: its fields and rules.
import type { ReviewStatus } from '@/services/candidate-types';
import type { Notice } from './notice';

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

/** Adds the typed tag, trimmed, unless blank or already listed (case-sensitive); the input empties either way. */
export function addTypedTag(form: CandidateForm): CandidateForm {
  const tag = form.tagInput.trim();
  const tags = tag !== '' && !form.tags.includes(tag) ? [...form.tags, tag] : form.tags;
  return { ...form, tags, tagInput: '' };
}

export function removeTag(form: CandidateForm, tag: string): CandidateForm {
  return { ...form, tags: form.tags.filter((kept) => kept !== tag) };
}

/** Both parents and a name, none of them blank: what a typed-in candidate needs before it can be saved. */
export function hasRequiredFields(form: CandidateForm): boolean {
  return form.parentA.trim() !== '' && form.parentB.trim() !== '' && form.name.trim() !== '';
}
