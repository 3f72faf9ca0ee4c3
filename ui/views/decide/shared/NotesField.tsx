// A labelled notes text area held to the notes limit, with the "{n} / 2000" counter where a dialog shows one.
import type { ComponentProps } from 'react';
import { Label } from '@/shell/ui/label';
import { Textarea } from '@/shell/ui/textarea';

/** Research notes and candidate notes alike. */
export const NOTES_LIMIT = 2000;

interface NotesFieldProps extends Omit<ComponentProps<'textarea'>, 'value' | 'onChange'> {
  label: string;
  value: string;
  onValue: (text: string) => void;
  counter?: boolean;
}

export function NotesField({ label, value, onValue, counter = false, ...props }: NotesFieldProps) {
  return (
    <div className="flex flex-col gap-1.5">
      <Label>
        {label}
        <Textarea
          value={value}
          maxLength={NOTES_LIMIT}
          onChange={(event) => onValue(event.target.value.slice(0, NOTES_LIMIT))}
          {...props}
        />
      </Label>
      {counter && (
        <span className="text-right text-xs text-muted-foreground tabular-nums">
          {value.length} / {NOTES_LIMIT}
        </span>
      )}
    </div>
  );
}
