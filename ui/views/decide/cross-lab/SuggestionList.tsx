// A parent slot's suggestions: matching reference lines with what data each has, the chosen one ticked.
import { CheckIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import type { LineRecord } from '@/services/reference-types';
import { cn } from '@/shell/ui/cn';
import { ModelReadyMark } from '../../shared/ModelReadyMark';
import { availabilityWords, type Slot } from './cross-lab-logic';

export interface SuggestionListProps {
  id: string;
  slot: Slot;
  suggestions: readonly LineRecord[];
  /** The typed text, named when nothing matches. */
  typed: string;
  active: number;
  optionId: (index: number) => string;
  chosenId: string | undefined;
  modelReady?: ReadonlySet<string>;
  onChoose: (line: LineRecord) => void;
}

export function SuggestionList({
  id,
  slot,
  suggestions,
  typed,
  active,
  optionId,
  chosenId,
  modelReady,
  onChoose,
}: SuggestionListProps) {
  const { t } = useTranslate();
  return (
    <ul
      id={id}
      role="listbox"
      aria-label={t('Parent {slot} suggestions', { slot })}
      className="absolute top-full right-0 left-0 z-30 mt-1 max-h-80 overflow-y-auto rounded-md border border-border bg-popover p-1 text-popover-foreground shadow-md"
    >
      {suggestions.length === 0 ? (
        <li role="presentation" className="px-2 py-1.5 text-sm text-muted-foreground">
          {t('No lines match “')}
          {typed}
          {'”.'}
        </li>
      ) : (
        suggestions.map((line, index) => {
          const selected = chosenId === line.id;
          return (
            <li
              key={line.id}
              id={optionId(index)}
              role="option"
              aria-selected={selected}
              className={cn(
                'flex cursor-pointer items-center gap-2 rounded-sm px-2 py-1.5 text-sm',
                index === active ? 'bg-accent text-accent-foreground' : 'hover:bg-muted',
              )}
              // Keep the focus in the input so choosing does not count as leaving the picker.
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => onChoose(line)}
            >
              <span className="font-mono">{line.id}</span>
              {line.hasGenotype && modelReady?.has(line.id) && <ModelReadyMark />}
              <span className="ml-auto truncate text-xs text-muted-foreground">
                {availabilityWords(line)
                  .map((word) => t(word))
                  .join(' · ')}
              </span>
              <CheckIcon
                className={cn('size-4 shrink-0 text-primary', selected ? 'visible' : 'invisible')}
                aria-hidden
              />
            </li>
          );
        })
      )}
    </ul>
  );
}
