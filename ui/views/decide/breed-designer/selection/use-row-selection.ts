// Which result rows are ticked for saving together; a new set of rows starts with none.
import { useCallback, useMemo, useState } from 'react';
import type { ResultRow } from '../breed-designer-logic';

export interface RowSelection {
  picked: ReadonlySet<string>;
  toggle: (id: string) => void;
  /** Ticks every row, or none when every row is ticked already. */
  toggleAll: () => void;
  clear: () => void;
  /** The ticked rows, in the table's order. */
  pickedRows: readonly ResultRow[];
}

export function useRowSelection(rows: readonly ResultRow[]): RowSelection {
  const [picked, setPicked] = useState<ReadonlySet<string>>(() => new Set());
  const toggle = useCallback(
    (id: string) =>
      setPicked((current) => {
        const next = new Set(current);
        if (!next.delete(id)) next.add(id);
        return next;
      }),
    [],
  );
  const toggleAll = useCallback(
    () =>
      setPicked((current) =>
        current.size === rows.length ? new Set() : new Set(rows.map((row) => row.candidateId)),
      ),
    [rows],
  );
  const clear = useCallback(() => setPicked(new Set()), []);
  const pickedRows = useMemo(() => rows.filter((row) => picked.has(row.candidateId)), [rows, picked]);
  return { picked, toggle, toggleAll, clear, pickedRows };
}
