// The import's choice of how the programme makes lines from a cross: it sets the model's progeny spread.
import { progenyText, type ProgenySetting } from '@/engine/progeny-setting';
import { useTranslate } from '@/i18n/language';
import { LabelledSelect } from '@/shell/ui/labelled-select';

const CHOICES: readonly ProgenySetting[] = [
  { type: 'ril', generation: 'inf' },
  { type: 'ril', generation: '6' },
  { type: 'ril', generation: '4' },
  { type: 'ril', generation: '2' },
  { type: 'dh', generation: 'inf' },
];

const valueOf = (setting: ProgenySetting) => `${setting.type}-${setting.generation}`;

export function ProgenySelect({
  value,
  onChange,
  disabled,
}: {
  value: ProgenySetting;
  onChange: (setting: ProgenySetting) => void;
  disabled?: boolean;
}) {
  const { t } = useTranslate();
  return (
    <LabelledSelect
      label={t('Progeny the breeder selects among')}
      value={valueOf(value)}
      disabled={disabled}
      options={CHOICES.map((choice) => {
        const text = progenyText(choice);
        return { value: valueOf(choice), label: t(text.text, text.params) };
      })}
      onValueChange={(chosen) => onChange(CHOICES.find((choice) => valueOf(choice) === chosen) ?? CHOICES[0])}
    />
  );
}
