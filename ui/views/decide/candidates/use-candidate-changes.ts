// Changes made from the detail or a row menu: review status and tags saved at once, and deletion after its
// confirmation. A refusal shows above the list.
import { useCallback, useState, type RefObject } from 'react';
import type { Candidate, CandidateStore, CandidateUpdate, ReviewStatus } from '@/services/candidate-types';
import { failureNotice, type Notice } from '@/shell/notice';
import { useBusy } from './use-busy';

interface ChangeDeps {
  store: CandidateStore;
  load: () => Promise<unknown>;
  alive: RefObject<boolean>;
  /** Called once the store has removed a candidate, before the list is read again. */
  onRemoved: (id: string) => void;
}

export function useCandidateChanges({ store, load, alive, onRemoved }: ChangeDeps) {
  const [changingStatus, beginStatus, endStatus] = useBusy();
  const [changingTags, beginTags, endTags] = useBusy();
  const [deleting, beginDelete, endDelete] = useBusy();
  const [statusError, setStatusError] = useState<Notice | null>(null);
  const [deleteError, setDeleteError] = useState<Notice | null>(null);
  const [deleteTarget, setDeleteTarget] = useState<Candidate | null>(null);

  const applyChange = useCallback(
    async (
      candidate: Candidate,
      changes: CandidateUpdate,
      failureText: string,
      [begin, end]: readonly [() => boolean, () => void],
    ) => {
      if (!begin()) return;
      setStatusError(null);
      try {
        await store.update(candidate.id, changes);
        await load();
      } catch (error) {
        if (alive.current) setStatusError(failureNotice(failureText, error));
      } finally {
        end();
      }
    },
    [store, load, alive],
  );

  const changeStatus = useCallback(
    (candidate: Candidate, next: string) =>
      applyChange(candidate, { reviewStatus: next as ReviewStatus }, 'Could not update status. ', [
        beginStatus,
        endStatus,
      ]),
    [applyChange, beginStatus, endStatus],
  );

  const changeTags = useCallback(
    (candidate: Candidate, tags: string[]) =>
      applyChange(candidate, { tags }, 'Could not update tags. ', [beginTags, endTags]),
    [applyChange, beginTags, endTags],
  );

  const confirmDelete = async () => {
    const target = deleteTarget;
    setDeleteTarget(null);
    if (!target || !beginDelete()) return;
    setDeleteError(null);
    try {
      const removed = await store.remove(target.id);
      if (removed) {
        onRemoved(target.id);
        await load();
      }
    } catch (error) {
      if (alive.current) setDeleteError(failureNotice('Could not delete candidate. ', error));
    } finally {
      endDelete();
    }
  };

  return {
    changingStatus,
    changingTags,
    deleting,
    statusError,
    deleteError,
    deleteTarget,
    askDelete: setDeleteTarget,
    cancelDelete: () => setDeleteTarget(null),
    changeStatus,
    changeTags,
    confirmDelete,
  };
}
