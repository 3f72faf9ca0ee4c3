// Cross Lab's "Save Candidate": the dialog, a candidate already holding the pair offered for update, and what
// the save came to. The analysis saved is the one shown when the breeder confirms.
import { useCallback, useRef, useState } from 'react';
import type { PredictResult } from '@/engine/types';
import { useTranslate } from '@/i18n/language';
import type { Candidate } from '@/services/candidate-types';
import { useServices } from '@/shell/services-context';
import { failureNotice, saveFailureNotice, type Notice } from '@/shell/notice';
import { crossLabSnapshot } from '../shared/analysis-snapshot';
import { EMPTY_CANDIDATE_FORM, formTags, type CandidateForm } from '../shared/candidate-form';

interface SaveDialog {
  open: boolean;
  saving: boolean;
  updating: boolean;
  form: CandidateForm;
  /** A candidate that already holds the pair, offered to be updated instead. */
  existing: Candidate | null;
}
const CLOSED_SAVE_DIALOG: SaveDialog = {
  open: false,
  saving: false,
  updating: false,
  form: EMPTY_CANDIDATE_FORM,
  existing: null,
};

/** The analysis a save stores: the engine's answer and the registry's word on the pair. */
export interface ShownAnalysis {
  result: PredictResult | null;
  historical: boolean | null;
}

export function useCandidateSave() {
  const { t } = useTranslate();
  const { candidates } = useServices();
  const [dialog, setDialog] = useState<SaveDialog>(CLOSED_SAVE_DIALOG);
  const [savedMessage, setSavedMessage] = useState<Notice | null>(null);
  const saving = useRef(false);

  /**
   * The dialog describes a dropped result; it must not outlive it, unless a save of it is under way. What the
   * last save came to belongs to that pair too, so it goes with it.
   */
  const closeStale = useCallback(() => {
    setDialog((current) => (current.open && !current.saving ? { ...current, open: false } : current));
    setSavedMessage(null);
  }, []);
  const close = () => setDialog((current) => ({ ...current, open: false }));

  const open = (parentA: string, parentB: string) => {
    setSavedMessage(null);
    setDialog({
      open: true,
      saving: false,
      updating: false,
      existing: null,
      form: { ...EMPTY_CANDIDATE_FORM, parentA, parentB, name: parentA + ' × ' + parentB },
    });
    // Offered once the store answers; a failed lookup only means no offer.
    candidates.findByPair(parentA, parentB).then(
      (found) =>
        setDialog((current) =>
          current.open && current.form.parentA === parentA && current.form.parentB === parentB
            ? { ...current, existing: found[0] ?? null }
            : current,
        ),
      () => undefined,
    );
  };

  const changeForm = (update: (form: CandidateForm) => CandidateForm) =>
    setDialog((current) => ({ ...current, form: update(current.form) }));

  async function save({ result, historical }: ShownAnalysis) {
    // Without a result there is nothing truthful to save.
    if (saving.current || !result || historical === null) return;
    saving.current = true;
    const form = dialog.form;
    setDialog((current) => ({ ...current, saving: true, form: { ...current.form, message: null } }));
    try {
      await candidates.create({
        name: form.name,
        parentA: result.parent_ids[0],
        parentB: result.parent_ids[1],
        notes: form.notes,
        source: 'cross-lab',
        reviewStatus: form.reviewStatus,
        tags: formTags(form),
        analysis: crossLabSnapshot(result, historical),
      });
      setDialog((current) => ({ ...current, open: false }));
      setSavedMessage({ text: 'Saved as the candidate "{name}".', values: { name: form.name.trim() } });
    } catch (failure) {
      const message = saveFailureNotice(failure, form.name);
      setDialog((current) => ({ ...current, form: { ...current.form, message } }));
    } finally {
      saving.current = false;
      setDialog((current) => ({ ...current, saving: false }));
    }
  }

  /** Replaces the existing candidate's analysis with this one; its name, notes, tags and status stay. */
  async function updateExisting({ result, historical }: ShownAnalysis) {
    const target = dialog.existing;
    if (saving.current || !result || historical === null || !target) return;
    saving.current = true;
    setDialog((current) => ({ ...current, updating: true, form: { ...current.form, message: null } }));
    try {
      const updated = await candidates.replaceAnalysis(target.id, crossLabSnapshot(result, historical));
      if (!updated) throw new Error(t('This candidate no longer exists.'));
      setDialog((current) => ({ ...current, open: false }));
      setSavedMessage({ text: 'Updated the existing candidate "{name}".', values: { name: updated.name } });
    } catch (failure) {
      const message = failureNotice('Could not update the candidate. ', failure);
      setDialog((current) => ({ ...current, form: { ...current.form, message } }));
    } finally {
      saving.current = false;
      setDialog((current) => ({ ...current, updating: false }));
    }
  }

  return { dialog, savedMessage, open, close, closeStale, changeForm, save, updateExisting };
}
