// A number input that keeps what the breeder is typing ("0.", "") while reporting the normalised value at once.
import { useState, type ComponentProps } from 'react';
import { Input } from '@/shell/ui/input';

export interface NumberFieldProps extends Omit<ComponentProps<'input'>, 'value' | 'onChange' | 'type'> {
  value: number;
  /** Turns the raw text into the value the view keeps. */
  parse: (raw: string) => number;
  onValue: (value: number) => void;
}

export function NumberField({ value, parse, onValue, onBlur, ...props }: NumberFieldProps) {
  const [draft, setDraft] = useState(() => String(value));
  const [seen, setSeen] = useState(value);
  // A value changed from outside replaces the draft unless the draft already means that value.
  if (seen !== value) {
    setSeen(value);
    if (parse(draft) !== value) setDraft(String(value));
  }
  return (
    <Input
      {...props}
      type="number"
      inputMode="decimal"
      value={draft}
      onChange={(event) => {
        setDraft(event.target.value);
        onValue(parse(event.target.value));
      }}
      onBlur={(event) => {
        setDraft(String(value));
        onBlur?.(event);
      }}
    />
  );
}
