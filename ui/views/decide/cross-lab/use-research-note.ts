// Cross Lab's research notes on the shown pair: the list kept in the workspace, and the dialog that adds one.
import { useMemo, useState } from 'react';
import { useServices } from '@/shell/services-context';
import { failureNotice, type Notice } from '@/shell/notice';
import { usePairNotes } from '../shared/use-pair-notes';

/**
 * `idA` and `idB` name the pair when both slots hold distinct lines; a new `savedCandidate` (the save flow's
 * outcome) loads the notes again, so a candidate's note shows here as soon as it is saved.
 */
export function useResearchNote(idA: string | undefined, idB: string | undefined, savedCandidate?: unknown) {
  const { notes } = useServices();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<Notice | null>(null);
  const [version, setVersion] = useState(0);
  const reload = useMemo(() => ({ version, savedCandidate }), [version, savedCandidate]);
  const pairNotes = usePairNotes(idA, idB, { version: reload });

  const start = () => {
    setText('');
    setMessage(null);
    setOpen(true);
  };

  async function save() {
    if (idA === undefined || idB === undefined || saving) return;
    setSaving(true);
    setMessage(null);
    try {
      await notes.add(idA, idB, text);
      setOpen(false);
      setVersion((current) => current + 1);
    } catch (failure) {
      setMessage(failureNotice('Could not save the note. ', failure));
    } finally {
      setSaving(false);
    }
  }

  return {
    open,
    setOpen,
    text,
    setText,
    saving,
    message,
    pairNotes,
    latest: pairNotes.notes?.find((kept) => kept.kind === 'research')?.text ?? null,
    start,
    save,
  };
}
