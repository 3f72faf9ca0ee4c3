// The entries of a select whose options are catalogue keys; anything given (an "All" entry) comes first.
import type { ReactNode } from 'react';
import { useTranslate } from '@/i18n/language';
import { SelectContent, SelectItem } from '@/shell/ui/select';

export function OptionItems({
  options,
  children,
}: {
  options: readonly { value: string; label: string }[];
  children?: ReactNode;
}) {
  const { t } = useTranslate();
  return (
    <SelectContent>
      {children}
      {options.map((option) => (
        <SelectItem key={option.value} value={option.value}>
          {t(option.label)}
        </SelectItem>
      ))}
    </SelectContent>
  );
}
