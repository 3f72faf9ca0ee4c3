// The chip that says a view is narrowed to a pasted list of lines, with its clear button.
import type { ReactNode } from 'react';
import { XIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';

export function PastedListChip({
  count,
  onClear,
  children,
}: {
  count: number;
  onClear: () => void;
  /** Further actions on the list, after the chip. */
  children?: ReactNode;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  return (
    <div className="flex flex-wrap items-center gap-2 text-sm">
      <span className="inline-flex items-center gap-1 rounded-full border border-border bg-secondary py-0.5 pr-1 pl-2.5">
        {t('Pasted list · {count} lines', { count: format.count(count) })}
        <button
          type="button"
          className="inline-flex size-5 items-center justify-center rounded-full hover:bg-muted"
          aria-label={t('Clear pasted list')}
          onClick={onClear}
        >
          <XIcon aria-hidden className="size-3.5" />
        </button>
      </span>
      {children}
    </div>
  );
}
