// The chip that says a view is narrowed to a list of lines (pasted, or handed over by Line Explorer), with its
// clear button.
import type { ReactNode } from 'react';
import { XIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';

/** Where the list came from: pasted into this view, or Line Explorer's filtered rows. */
export type ListSource = 'pasted' | 'line-explorer';

const CHIP_TEXTS: Record<ListSource, { chip: string; clear: string; removed: string }> = {
  pasted: {
    chip: 'Pasted list · {count} lines',
    clear: 'Clear pasted list',
    removed: 'Pasted list removed.',
  },
  'line-explorer': {
    chip: 'Rows from Line Explorer · {count} lines',
    clear: 'Clear the rows from Line Explorer',
    removed: 'Rows from Line Explorer removed.',
  },
};

export function listSourceTexts(source: ListSource) {
  return CHIP_TEXTS[source];
}

export function PastedListChip({
  count,
  onClear,
  source = 'pasted',
  children,
}: {
  count: number;
  onClear: () => void;
  source?: ListSource;
  /** Further actions on the list, after the chip. */
  children?: ReactNode;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  return (
    <div className="flex flex-wrap items-center gap-2 text-sm">
      <span className="inline-flex items-center gap-1 rounded-full border border-border bg-secondary py-0.5 pr-1 pl-2.5">
        {t(CHIP_TEXTS[source].chip, { count: format.count(count) })}
        <button
          type="button"
          className="inline-flex size-5 items-center justify-center rounded-full hover:bg-muted"
          aria-label={t(CHIP_TEXTS[source].clear)}
          onClick={onClear}
        >
          <XIcon aria-hidden className="size-3.5" />
        </button>
      </span>
      {children}
    </div>
  );
}
