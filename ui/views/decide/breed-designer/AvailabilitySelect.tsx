// One of a pool's filter selects: any line, or only the lines that have the thing named.
import { useTranslate } from '@/i18n/language';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/shell/ui/select';

export function AvailabilitySelect({
  label,
  name,
  value,
  onChange,
  yes = 'Available',
  title,
}: {
  /** The word shown in the trigger; a catalogue key. */
  label: string;
  /** The accessible name; a catalogue key. */
  name: string;
  /** `any` or `yes`. */
  value: string;
  onChange: (value: string) => void;
  /** The catalogue key of the narrowing choice. */
  yes?: string;
  title?: string;
}) {
  const { t } = useTranslate();
  return (
    <Select value={value} onValueChange={onChange}>
      <SelectTrigger aria-label={t(name)} title={title && t(title)}>
        <span className="text-muted-foreground">{t(label)}</span>
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        <SelectItem value="any">{t('Any')}</SelectItem>
        <SelectItem value="yes">{t(yes)}</SelectItem>
      </SelectContent>
    </Select>
  );
}
