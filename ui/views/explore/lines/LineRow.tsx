// One reference line in the table: its id, availability flags, observation count, trait means and actions.
import { memo } from 'react';
import { Link } from 'react-router';
import { useTranslate } from '@/i18n/language';
import { MISSING_VALUE } from '@/i18n/format';
import { useFormat } from '@/i18n/use-format';
import type { LineRecord } from '@/services/reference-types';
import { useTraits } from '@/programme/trait-table-context';
import { traitValue } from '@/services/line-trait-value';
import { lineYear } from '@/services/line-year';
import { StatusDot } from '@/shell/status';
import { Button } from '@/shell/ui/button';
import { cn } from '@/shell/ui/cn';
import { TableCell, TableRow } from '@/shell/ui/table';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/shell/ui/tooltip';
import { ModelReadyMark } from '../../shared/ModelReadyMark';
import { BreedingValueCells } from './BreedingValueColumns';
import { crossLabHref } from '../shared/links';

// The actions stay in view at the right edge when the table is wider than its card and scrolls.
export const actionsClasses = 'sticky right-0 bg-card shadow-[inset_1px_0_0_var(--border)]';
const selectedActionsClasses = 'bg-[color-mix(in_oklab,var(--accent)_40%,var(--card))]';

export const LineRow = memo(function LineRow({
  line,
  selected,
  ready,
  showYear = false,
  breedingValues = null,
  onSelect,
}: {
  line: LineRecord;
  selected: boolean;
  ready: boolean;
  showYear?: boolean;
  /** Null: no breeding-value columns; undefined: shown, still loading. */
  breedingValues?: Readonly<Record<string, number | null>> | null;
  onSelect: (id: string) => void;
}) {
  const { t } = useTranslate();
  const format = useFormat();
  const traits = useTraits();
  return (
    <TableRow
      aria-selected={selected}
      data-line-id={line.id}
      onClick={() => onSelect(line.id)}
      className={cn('h-[34px] cursor-pointer', selected && 'bg-accent/40 hover:bg-accent/40')}
    >
      <TableCell className="font-mono text-[13px]">
        <span className="inline-flex items-center gap-1">
          {line.id}
          {ready && <ModelReadyMark />}
        </span>
      </TableCell>
      <FlagCell flag={line.hasGenotype} />
      <FlagCell flag={line.hasPhenotype} />
      <FlagCell flag={line.hasPedigree} />
      <TableCell className="text-right tabular-nums">{format.count(line.phenotypeObservations)}</TableCell>
      {showYear && <YearCell year={lineYear(line)} />}
      {traits.map((trait) => (
        <TableCell key={trait.code} className="text-right tabular-nums" data-trait={trait.code}>
          {format.trait(trait.code, traitValue(line, trait.code))}
        </TableCell>
      ))}
      {breedingValues !== null && <BreedingValueCells values={breedingValues} />}
      <TableCell className={cn(actionsClasses, selected && selectedActionsClasses)}>
        <div className="flex items-center gap-1.5">
          <Button
            variant="link"
            size="xs"
            className="px-0"
            onClick={(event) => {
              event.stopPropagation();
              onSelect(line.id);
            }}
          >
            {t('Profile')}
          </Button>
          <SlotLink slot="a" id={line.id} />
          <SlotLink slot="b" id={line.id} />
        </div>
      </TableCell>
    </TableRow>
  );
});

// A year is shown as written, without grouping: 2021, not 2,021.
function YearCell({ year }: { year: number | null }) {
  return (
    <TableCell className="text-right tabular-nums" data-column="year">
      {year === null ? MISSING_VALUE : String(year)}
    </TableCell>
  );
}

function FlagCell({ flag }: { flag: boolean }) {
  const { t } = useTranslate();
  return (
    <TableCell>
      <span className="inline-flex items-center gap-1.5">
        <StatusDot available={flag} />
        {/* On narrow tables the dot alone says it; the word stays for screen readers. */}
        <span className="@max-[52rem]/table:sr-only">{flag ? t('Yes') : t('No')}</span>
      </span>
    </TableCell>
  );
}

function SlotLink({ slot, id }: { slot: 'a' | 'b'; id: string }) {
  const { t } = useTranslate();
  const name = slot === 'a' ? t('Use as Parent A for {id}', { id }) : t('Use as Parent B for {id}', { id });
  // A tooltip of our own, not a native title: it closes when the row goes away.
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button asChild variant="outline" size="icon-xs" className="rounded-full text-[11px] font-semibold">
          <Link to={crossLabHref(slot, id)} aria-label={name} onClick={(event) => event.stopPropagation()}>
            {slot.toUpperCase()}
          </Link>
        </Button>
      </TooltipTrigger>
      <TooltipContent>{name}</TooltipContent>
    </Tooltip>
  );
}
