// The Create candidate dialog: its form, saving it, and what a dismissed form must not receive.
import { useRef, useState, type RefObject } from 'react';
import type { Candidate, CandidateStore } from '@/services/candidate-types';
import { saveFailureNotice } from '@/shell/notice';
import { EMPTY_CANDIDATE_FORM, formTags, type CandidateForm } from '@/views/decide/shared/candidate-form';
import { useBusy } from './use-busy';

interface CreateDeps {
  store: CandidateStore;
  load: () => Promise<Candidate[] | null>;
  alive: RefObject<boolean>;
  /** Makes room for the new candidate: it must be in view once saved. */
  showAll: () => void;
  select: (id: string) => void;
}

export function useCreateCandidate({ store, load, alive, showAll, select }: CreateDeps) {
  const [createOpen, setCreateOpen] = useState(false);
  const [createForm, setCreateForm] = useState<CandidateForm>(EMPTY_CANDIDATE_FORM);
  const [creating, beginCreate, endCreate] = useBusy();
  // A dismissed Create form must not receive the message of the save it started.
  const createForms = useRef(0);

  const save = async () => {
    if (!beginCreate()) return;
    const form = createForm;
    const formNumber = createForms.current;
    setCreateForm((current) => ({ ...current, message: null }));
    try {
      const created = await store.create({
        name: form.name,
        parentA: form.parentA,
        parentB: form.parentB,
        notes: form.notes,
        source: 'manual',
        reviewStatus: form.reviewStatus,
        tags: formTags(form),
      });
      showAll();
      createForms.current += 1;
      setCreateOpen(false);
      setCreateForm(EMPTY_CANDIDATE_FORM);
      const loaded = await load();
      if (loaded?.some((candidate) => candidate.id === created.id)) select(created.id);
    } catch (error) {
      if (alive.current && createForms.current === formNumber) {
        const message = saveFailureNotice(error, form.name);
        setCreateForm((current) => ({ ...current, message }));
      }
    } finally {
      endCreate();
    }
  };

  return {
    createOpen,
    createForm,
    creating,
    open: () => setCreateOpen(true),
    setForm: setCreateForm,
    dismiss: () => {
      createForms.current += 1;
      setCreateOpen(false);
      setCreateForm(EMPTY_CANDIDATE_FORM);
    },
    cancel: () => setCreateOpen(false),
    save,
  };
}
