// Under the lines table: which rows are shown, rows per page, the page number to type, and previous/next.
import { useState } from 'react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import { Button } from '@/shell/ui/button';
import { Input } from '@/shell/ui/input';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/shell/ui/select';
import { PAGE_SIZES, pageIndexFromInput, type PageInfo } from './line-filters';

interface LinesPagerProps {
  page: PageInfo;
  index: number;
  pageSize: number;
  onPageChange: (index: number) => void;
  onPageSizeChange: (size: number) => void;
}

export function LinesPager({ page, index, pageSize, onPageChange, onPageSizeChange }: LinesPagerProps) {
  const { t } = useTranslate();
  const format = useFormat();
  return (
    <div className="flex flex-wrap items-center justify-between gap-2 border-t border-border px-3 py-2">
      <p className="text-sm text-muted-foreground tabular-nums">
        {t('Rows')} {format.count(page.first)}–{format.count(page.last)}
      </p>
      <div className="flex flex-wrap items-center gap-2">
        <PageSize value={pageSize} onChange={onPageSizeChange} />
        <PageNumber index={index} pageCount={page.pageCount} onChange={onPageChange} />
        <Button
          variant="outline"
          size="sm"
          disabled={!page.hasPrevious}
          onClick={() => onPageChange(index - 1)}
        >
          {t('Previous')}
        </Button>
        <Button variant="outline" size="sm" disabled={!page.hasNext} onClick={() => onPageChange(index + 1)}>
          {t('Next')}
        </Button>
      </div>
    </div>
  );
}

function PageSize({ value, onChange }: { value: number; onChange: (size: number) => void }) {
  const { t } = useTranslate();
  return (
    <Select value={String(value)} onValueChange={(next) => onChange(Number(next))}>
      <SelectTrigger size="sm" aria-label={t('Rows per page')}>
        <span className="text-muted-foreground">{t('Rows per page')}</span>
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {PAGE_SIZES.map((size) => (
          <SelectItem key={size} value={String(size)}>
            {size}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

function PageNumber({
  index,
  pageCount,
  onChange,
}: {
  index: number;
  pageCount: number;
  onChange: (index: number) => void;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  const [draft, setDraft] = useState<string | null>(null);
  const commit = () => {
    if (draft === null) return;
    const next = pageIndexFromInput(draft, pageCount);
    if (next !== null) onChange(next);
    setDraft(null);
  };
  return (
    <label className="flex items-center gap-1.5 text-sm text-muted-foreground">
      {t('Page')}
      <Input
        inputMode="numeric"
        aria-label={t('Page number')}
        className="h-7 w-16 text-right tabular-nums"
        value={draft ?? String(index + 1)}
        onChange={(event) => setDraft(event.target.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === 'Enter') commit();
          if (event.key === 'Escape') setDraft(null);
        }}
      />
      <span className="tabular-nums">
        {t('of')} {format.count(pageCount)}
      </span>
    </label>
  );
}
