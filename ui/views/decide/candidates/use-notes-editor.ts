// The Edit notes dialog: which candidate's notes are open, their text, and saving them.
import { useCallback, useState, type RefObject } from 'react';
import type { Candidate, CandidateStore } from '@/services/candidate-types';
import { failureNotice, type Notice } from '@/shell/notice';
import type { NotesForm } from './EditNotesDialog';
import { useBusy } from './use-busy';

export function useNotesEditor(
  store: CandidateStore,
  load: () => Promise<unknown>,
  alive: RefObject<boolean>,
) {
  const [notesForm, setNotesForm] = useState<NotesForm | null>(null);
  const [savingNotes, beginNotes, endNotes] = useBusy();

  // Stable: it goes into the actions every row of the list shares.
  const open = useCallback(
    (candidate: Candidate) =>
      setNotesForm({
        candidateId: candidate.id,
        candidateName: candidate.name,
        text: candidate.notes,
        message: null,
      }),
    [],
  );

  const save = async () => {
    const form = notesForm;
    if (!form || !beginNotes()) return;
    setNotesForm((current) => current && { ...current, message: null });
    let message: Notice | null = null;
    try {
      const updated = await store.update(form.candidateId, { notes: form.text.trim() });
      if (updated) {
        setNotesForm(null);
        void load();
      } else {
        message = {
          text: 'Could not save notes. ',
          reason: { message: 'This candidate no longer exists.', translate: true },
        };
      }
    } catch (error) {
      message = failureNotice('Could not save notes. ', error);
    } finally {
      endNotes();
    }
    if (message && alive.current) setNotesForm((current) => current && { ...current, message });
  };

  return {
    notesForm,
    savingNotes,
    open,
    setText: (text: string) => setNotesForm((current) => current && { ...current, text }),
    close: () => setNotesForm(null),
    save,
  };
}
