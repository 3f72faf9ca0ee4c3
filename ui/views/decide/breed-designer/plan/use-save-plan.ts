// "Save plan": every cross of the plan on show as a candidate tagged with the plan's name, in one action. A
// pair the workspace holds already is not saved twice: its candidate gets the plan's tag instead.
import { useState } from 'react';
import { useServices } from '@/shell/services-context';
import { failureNotice, type Notice } from '@/shell/notice';
import { candidatesByPair, pairKey } from '../row-saves';
import type { RowSaves } from '../use-row-saves';
import type { PlanRow } from './plan-rows';

export function useSavePlan(rows: readonly PlanRow[], planName: string, saves: RowSaves) {
  const { candidates } = useServices();
  const [saving, setSaving] = useState(false);
  const [said, setSaid] = useState<Notice | null>(null);

  const savePlan = async () => {
    if (saving) return;
    setSaving(true);
    setSaid(null);
    try {
      const held = candidatesByPair(await candidates.list());
      let tagged = 0;
      const fresh: PlanRow[] = [];
      for (const row of rows) {
        const holder = held.get(pairKey(row.parentA, row.parentB))?.[0];
        if (!holder) fresh.push(row);
        else if (!holder.tags.includes(planName)) {
          await candidates.update(holder.id, { tags: [...holder.tags, planName] });
          tagged += 1;
        }
      }
      const saved = await saves.saveMany(fresh);
      setSaid({
        text: '{saved} crosses saved and {tagged} saved before tagged "{name}".',
        values: { saved: String(saved), tagged: String(tagged), name: planName },
      });
    } catch (failure) {
      setSaid(failureNotice('Could not save the plan. ', failure));
    } finally {
      setSaving(false);
    }
  };

  return { saving, said, savePlan };
}
