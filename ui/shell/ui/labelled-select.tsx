// A caption stacked over a full-width drop-down that it names for screen readers.
import { useId, type ReactNode } from 'react';
import { labelClasses } from './label';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from './select';

export interface SelectOption<T extends string> {
  value: T;
  label: ReactNode;
}

export function LabelledSelect<T extends string>({
  label,
  value,
  options,
  onValueChange,
  disabled,
  placeholder,
}: {
  label: ReactNode;
  value: T;
  options: readonly SelectOption<T>[];
  onValueChange: (value: T) => void;
  disabled?: boolean;
  placeholder?: string;
}) {
  const labelId = useId();
  return (
    <div className={labelClasses}>
      <span id={labelId}>{label}</span>
      <Select value={value} disabled={disabled} onValueChange={(chosen) => onValueChange(chosen as T)}>
        <SelectTrigger aria-labelledby={labelId} className="w-full">
          <SelectValue placeholder={placeholder} />
        </SelectTrigger>
        <SelectContent>
          {options.map((option) => (
            <SelectItem key={option.value} value={option.value}>
              {option.label}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </div>
  );
}
