// Above the ranked rows: tick them all, how many are ticked, and "Save selected" with what it came to.
import { useEffect, useRef, useState } from 'react';
import { Loader2Icon, SaveAllIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { formatCount } from '@/i18n/format';
import { Button } from '@/shell/ui/button';
import type { RowSaves } from '../use-row-saves';
import type { RowSelection } from './use-row-selection';

export function SelectionBar({
  rowCount,
  selection,
  saves,
}: {
  rowCount: number;
  selection: RowSelection;
  saves: RowSaves;
}) {
  const { t, locale } = useTranslate();
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState<number | null>(null);
  const allBox = useRef<HTMLInputElement>(null);
  const count = selection.picked.size;
  const all = rowCount > 0 && count === rowCount;
  // A box for "all" that is half ticked when only some rows are: screen readers say "mixed".
  useEffect(() => {
    if (allBox.current) allBox.current.indeterminate = count > 0 && !all;
  }, [count, all]);

  const saveSelected = async () => {
    if (saving) return;
    setSaving(true);
    setSaved(null);
    try {
      setSaved(await saves.saveMany(selection.pickedRows));
      selection.clear();
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex flex-wrap items-center gap-3">
      <label className="flex items-center gap-2 text-sm">
        <input
          ref={allBox}
          type="checkbox"
          checked={all}
          disabled={rowCount === 0}
          onChange={selection.toggleAll}
          className="size-4 cursor-pointer accent-primary disabled:cursor-not-allowed disabled:opacity-50"
        />
        {t('Select all pairs')}
      </label>
      <span className="text-sm text-muted-foreground tabular-nums">
        {t('{count} selected', { count: formatCount(count, locale) })}
      </span>
      <Button size="sm" disabled={saving || count === 0} onClick={() => void saveSelected()}>
        {saving ? <Loader2Icon className="animate-spin" aria-hidden /> : <SaveAllIcon aria-hidden />}
        {t('Save selected')}
      </Button>
      {saved !== null && (
        <span role="status" className="text-sm">
          {t('{count} pairs saved as candidates.', { count: formatCount(saved, locale) })}
        </span>
      )}
    </div>
  );
}
