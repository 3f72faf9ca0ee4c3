// "From year": a whole year below which lines are left out, with the programme's span as its hint.
import { useId } from 'react';
import { useTranslate } from '@/i18n/language';
import { yearFromInput } from '@/services/line-year';
import { Input } from '@/shell/ui/input';
import { Label } from '@/shell/ui/label';

export function YearFromField({
  value,
  span,
  onChange,
}: {
  value: number | null;
  /** The programme's earliest and latest year, or null when no line has one. */
  span: { first: number; last: number } | null;
  onChange: (first: number | null) => void;
}) {
  const { t } = useTranslate();
  const id = useId();
  const hint = span ? `${span.first}–${span.last}` : t('No line has a year');
  return (
    <div className="flex items-center gap-2">
      <Label htmlFor={id} className="text-sm whitespace-nowrap text-muted-foreground">
        {t('Lines from year ≥')}
      </Label>
      <Input
        id={id}
        type="number"
        inputMode="numeric"
        step={1}
        // Wide enough for the span ("1994–2023") beside the number field's arrows.
        className="w-32"
        value={value ?? ''}
        placeholder={hint}
        min={span?.first}
        max={span?.last}
        disabled={span === null}
        onChange={(event) => onChange(yearFromInput(event.target.value))}
      />
    </div>
  );
}
