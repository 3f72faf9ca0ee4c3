// One trait as the import will define it: its code, name, unit, decimals, directions and kind, each editable, with
// where the definition came from and how many lines have records.
import { useTranslate } from '@/i18n/language';
import type { ListedTrait, TraitDefinition, TraitDirections } from '@/services/programme-service';
import { Input } from '@/shell/ui/input';
import { Label } from '@/shell/ui/label';
import { LabelledSelect } from '@/shell/ui/labelled-select';
import { isTraitCode } from './import-columns';

const DIRECTIONS: readonly { value: TraitDirections; label: string }[] = [
  { value: 'higher', label: 'Higher is better' },
  { value: 'lower', label: 'Lower is better' },
  { value: 'higher-or-lower', label: 'Either (higher first)' },
  { value: 'lower-or-higher', label: 'Either (lower first)' },
];

const KINDS: readonly { value: TraitDefinition['kind']; label: string }[] = [
  { value: 'continuous', label: 'Continuous' },
  { value: 'rating', label: 'Rating' },
];

const SOURCES: Record<ListedTrait['defined_by'], string> = {
  'traits file': 'From the traits file',
  known: 'Known trait',
  inferred: 'Inferred from the values',
};

/** At least this many lines with records are needed to fit a trait's model. */
const MINIMUM_LINES = 8;

interface ImportTraitFieldsProps {
  trait: ListedTrait;
  changed: boolean;
  onCode?: (code: string) => void;
  onChange: (change: Partial<TraitDefinition>) => void;
}

function numberOrNull(text: string): number | null {
  const value = Number(text);
  return text.trim() === '' || !Number.isFinite(value) ? null : value;
}

export function ImportTraitFields({ trait, changed, onCode, onChange }: ImportTraitFieldsProps) {
  const { t, locale } = useTranslate();
  const source = changed ? t('Changed here') : t(SOURCES[trait.defined_by]);
  return (
    <fieldset className="flex flex-col gap-2 rounded-md border border-border p-3" data-trait={trait.code}>
      <legend className="px-1 text-sm font-medium">
        {trait.column === null
          ? trait.code
          : t('{code} from column {column}', { code: trait.code, column: trait.column })}
      </legend>
      <p className="text-xs text-muted-foreground">
        {source}
        {trait.lines !== undefined &&
          ` · ${t('{count} lines', { count: trait.lines.toLocaleString(locale) })}`}
        {trait.lines !== undefined && trait.lines < MINIMUM_LINES && ` · ${t('too few to model')}`}
        {trait.possible_rating &&
          trait.kind !== 'rating' &&
          ` · ${t('whole numbers within 0–9: perhaps a rating')}`}
      </p>
      <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
        <Label>
          {t('Code')}
          <Input
            value={trait.code}
            disabled={onCode === undefined}
            aria-invalid={!isTraitCode(trait.code)}
            onChange={(event) => onCode?.(event.target.value)}
          />
        </Label>
        <Label>
          {t('Name')}
          <Input value={trait.name} onChange={(event) => onChange({ name: event.target.value })} />
        </Label>
        <Label>
          {t('Unit')}
          <Input value={trait.unit} onChange={(event) => onChange({ unit: event.target.value })} />
        </Label>
        <Label>
          {t('Decimals')}
          <Input
            type="number"
            min={0}
            max={6}
            value={trait.decimals}
            onChange={(event) => onChange({ decimals: Number(event.target.value) })}
          />
        </Label>
        <LabelledSelect
          label={t('Directions')}
          value={trait.directions}
          options={DIRECTIONS.map((option) => ({ value: option.value, label: t(option.label) }))}
          onValueChange={(directions) => onChange({ directions })}
        />
        <LabelledSelect
          label={t('Kind')}
          value={trait.kind}
          options={KINDS.map((option) => ({ value: option.value, label: t(option.label) }))}
          onValueChange={(kind) =>
            onChange(
              kind === 'rating' && trait.min === null && trait.max === null && trait.possible_rating
                ? { kind, min: 0, max: 9 }
                : { kind },
            )
          }
        />
        {trait.kind === 'rating' && (
          <>
            <Label>
              {t('Scale from')}
              <Input
                type="number"
                value={trait.min ?? ''}
                onChange={(event) => onChange({ min: numberOrNull(event.target.value) })}
              />
            </Label>
            <Label>
              {t('Scale to')}
              <Input
                type="number"
                value={trait.max ?? ''}
                onChange={(event) => onChange({ max: numberOrNull(event.target.value) })}
              />
            </Label>
          </>
        )}
      </div>
    </fieldset>
  );
}
