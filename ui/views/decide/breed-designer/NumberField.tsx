// A number input that keeps what the breeder is typing ("0.", "") while reporting the normalised value at once.
import { useState, type ComponentProps } from 'react';
import { Input } from '@/shell/ui/input';

export interface NumberFieldProps extends Omit<ComponentProps<'input'>, 'value' | 'onChange' | 'type'> {
  value: number;
  /** Turns the raw text into the value the view keeps. */
  parse: (raw: string) => number;
  onValue: (value: number) => void;
  /** The text for a value; an empty one leaves the placeholder showing. */
  show?: (value: number) => string;
}

export function NumberField({ value, parse, onValue, show = String, onBlur, ...props }: NumberFieldProps) {
  const [draft, setDraft] = useState(() => show(value));
  const [seen, setSeen] = useState(value);
  // A value changed from outside replaces the draft unless the draft already means that value.
  if (seen !== value) {
    setSeen(value);
    if (parse(draft) !== value) setDraft(show(value));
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
        setDraft(show(value));
        onBlur?.(event);
      }}
    />
  );
}
