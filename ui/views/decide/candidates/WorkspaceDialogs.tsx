// The workspace's editing dialogs: notes, a new candidate and a deletion to confirm.
import { CandidateFormDialog } from '@/views/decide/shared/CandidateFormDialog';
import { DeleteCandidateDialog } from './DeleteCandidateDialog';
import { EditNotesDialog } from './EditNotesDialog';
import type { useCandidateChanges } from './use-candidate-changes';
import type { useCreateCandidate } from './use-create-candidate';
import type { useNotesEditor } from './use-notes-editor';

interface WorkspaceDialogsProps {
  notes: ReturnType<typeof useNotesEditor>;
  creation: ReturnType<typeof useCreateCandidate>;
  changes: ReturnType<typeof useCandidateChanges>;
}

export function WorkspaceDialogs({ notes, creation, changes }: WorkspaceDialogsProps) {
  return (
    <>
      <EditNotesDialog
        form={notes.notesForm}
        saving={notes.savingNotes}
        onText={notes.setText}
        onClose={notes.close}
        onSave={() => void notes.save()}
      />
      <CandidateFormDialog
        variant="manual"
        open={creation.createOpen}
        form={creation.createForm}
        saving={creation.creating}
        onChange={creation.setForm}
        onDismiss={creation.dismiss}
        onCancel={creation.cancel}
        onSave={() => void creation.save()}
      />
      <DeleteCandidateDialog
        candidate={changes.deleteTarget}
        deleting={changes.deleting}
        onClose={changes.cancelDelete}
        onConfirm={() => void changes.confirmDelete()}
      />
    </>
  );
}
