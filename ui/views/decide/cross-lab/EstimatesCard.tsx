// The cross-level estimates of the programme's modelled traits (and why a trait has none), with what the
// current phase means for them.
import type { ReactNode } from 'react';
import { CheckIcon } from 'lucide-react';
import { spreadUnavailableText, spreadWithheld } from '@/engine/spread-unavailable';
import type { PredictionEntry } from '@/engine/types';
import { useTranslate } from '@/i18n/language';
import { notModelledReasonText } from '@/shell/not-modelled-reason';
import { traitLabel, type Trait, type TraitCode } from '@/programme/traits';
import { useTraits } from '@/programme/trait-table-context';
import { TraitEvidenceMark } from '@/shell/trait-evidence';
import { Badge } from '@/shell/ui/badge';
import { Card, CardAction, CardContent, CardFooter, CardHeader, CardTitle } from '@/shell/ui/card';
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from '@/shell/ui/table';
import { MISSING_VALUE, formatNumber, formatSpread } from '@/i18n/format';
import { VALIDATION_CAUTION, type ValidationStatus } from '@/shell/validation-figures';
import { useProgrammeIdentity } from '@/shell/use-programme-identity';
import { withinScale } from '../shared/spread-display';

export type Phase = 'idle' | 'analyzing' | 'done' | 'error';
/** Each modelled trait's estimate; a trait without one (not analysed yet, or not answered) is null or absent. */
export type Estimates = Partial<Record<TraitCode, number | null>>;

export interface EstimatesCardProps {
  phase: Phase;
  estimates: Estimates;
  /** The engine's entries, for each trait's progeny spread and usefulness. */
  entries?: Readonly<Record<string, PredictionEntry>>;
  anyResolved: boolean;
  /** What the bundle's validation figures support, for the caution badge. */
  validation: ValidationStatus;
}

const BEST_PROGENY: Record<string, string> = {
  maximize: 'Highest 10% of progeny',
  minimize: 'Lowest 10% of progeny',
};

function Pending({ phase, children }: { phase: Phase; children: ReactNode }) {
  if (phase !== 'analyzing') return <>{children}</>;
  return (
    <span
      data-testid="estimate-placeholder"
      className="inline-block h-3 w-16 animate-pulse rounded bg-muted"
      aria-hidden
    />
  );
}

function TraitName({ trait }: { trait: Trait }) {
  const { t } = useTranslate();
  return (
    <TableCell className="whitespace-normal">
      {traitLabel(t, trait, 'name')} <span className="text-muted-foreground">({trait.code})</span>
      <TraitEvidenceMark code={trait.code} className="ml-1" />
    </TableCell>
  );
}

function EstimateRow(props: {
  trait: Trait;
  phase: Phase;
  value: number | null;
  entry: PredictionEntry | undefined;
}) {
  const { trait, phase, value, entry } = props;
  const { t, locale } = useTranslate();
  const shown = (figure: number | null | undefined) =>
    figure === undefined || figure === null || phase !== 'done'
      ? MISSING_VALUE
      : formatNumber(figure, locale, trait.decimals);
  const direction = entry?.usefulness_direction;
  const withheld = phase === 'done' ? spreadWithheld(entry) : null;
  // A rating's usefulness is shown within its scale; the model's own figure is said beside it.
  const usefulness = typeof entry?.usefulness === 'number' ? withinScale(trait, entry.usefulness) : undefined;
  const unavailable = (
    <span title={withheld?.reason}>
      {t('Not available')}
      <span className="block text-xs text-muted-foreground">
        {withheld ? t(spreadUnavailableText(withheld)) : ''}
      </span>
    </span>
  );
  return (
    <TableRow>
      <TraitName trait={trait} />
      <TableCell className="font-medium tabular-nums">
        <Pending phase={phase}>{value === null ? '—' : formatNumber(value, locale, trait.decimals)}</Pending>
      </TableCell>
      <TableCell className="whitespace-normal tabular-nums" data-spread-unavailable={withheld?.code}>
        <Pending phase={phase}>
          {withheld
            ? unavailable
            : phase === 'done'
              ? formatSpread(entry?.progeny_sd, locale, trait.decimals)
              : MISSING_VALUE}
        </Pending>
      </TableCell>
      <TableCell className="whitespace-normal tabular-nums">
        <Pending phase={phase}>
          {withheld ? t('Not available') : shown(usefulness?.value)}
          {phase === 'done' && usefulness && direction && (
            <span className="block text-xs text-muted-foreground">{t(BEST_PROGENY[direction])}</span>
          )}
          {phase === 'done' && usefulness && usefulness.beyond !== null && trait.scale && (
            <span className="block text-xs text-muted-foreground">
              {t('Held within the {min}–{max} scale; the model gives {value}.', {
                min: formatNumber(trait.scale.min, locale, trait.decimals),
                max: formatNumber(trait.scale.max, locale, trait.decimals),
                value: formatNumber(usefulness.beyond, locale, trait.decimals),
              })}
            </span>
          )}
        </Pending>
      </TableCell>
      <TableCell className="whitespace-normal text-muted-foreground">
        {traitLabel(t, trait, 'unit')}
      </TableCell>
      <TableCell>
        <Badge variant="secondary">{traitLabel(t, trait, 'ranking')}</Badge>
      </TableCell>
    </TableRow>
  );
}

/** A trait the programme records but holds no model for: no estimate, and why, as the import reported it. */
function NotModelledRow({ trait }: { trait: Trait }) {
  const { t } = useTranslate();
  return (
    <TableRow data-testid={`not-modelled-${trait.code}`}>
      <TraitName trait={trait} />
      <TableCell colSpan={5} className="whitespace-normal text-muted-foreground">
        {trait.notModelledReason
          ? t('Not modelled: {reason}', { reason: notModelledReasonText(trait.notModelledReason, t) })
          : t('Not modelled')}
      </TableCell>
    </TableRow>
  );
}

export function EstimatesCard({ phase, estimates, entries, anyResolved, validation }: EstimatesCardProps) {
  const { t } = useTranslate();
  const identity = useProgrammeIdentity();
  const traits = useTraits();
  return (
    <Card size="sm">
      <CardHeader>
        <CardTitle>{t('Modeled Cross-level Estimates')}</CardTitle>
        <CardAction className="flex flex-wrap justify-end gap-1.5">
          {phase === 'done' && (
            <Badge>
              <CheckIcon aria-hidden />
              {t('Analysis complete')}
            </Badge>
          )}
          <Badge variant="caution">{t(VALIDATION_CAUTION[validation])}</Badge>
        </CardAction>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <Table aria-label={t('Modeled Cross-level Estimates')}>
          <TableHeader>
            <TableRow>
              <TableHead>{t('Trait')}</TableHead>
              <TableHead>{t('Estimate')}</TableHead>
              <TableHead>{t('Progeny SD')}</TableHead>
              <TableHead>{t('Usefulness')}</TableHead>
              <TableHead>{t('Unit')}</TableHead>
              <TableHead>{t('Predictive Ranking')}</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {traits.map((trait) =>
              trait.modelled ? (
                <EstimateRow
                  key={trait.code}
                  trait={trait}
                  phase={phase}
                  value={estimates[trait.code] ?? null}
                  entry={entries?.[trait.code]}
                />
              ) : (
                <NotModelledRow key={trait.code} trait={trait} />
              ),
            )}
          </TableBody>
        </Table>
        {phase === 'done' && (
          <div className="text-sm">
            <p className="font-medium">{t('Historical-descendant cross-level modeled estimates')}</p>
            <p className="text-muted-foreground">
              {t('Lines of {name}; no guaranteed offspring phenotype.', { name: identity?.name ?? '—' })}
            </p>
          </div>
        )}
        {phase === 'error' && (
          <div className="rounded-lg border border-destructive/40 bg-destructive/5 p-3 text-sm text-destructive">
            <p className="font-medium">{t('Unable to complete local inference.')}</p>
            <p>
              {t(
                'The model gave no result for this parent pair. No estimates were produced and nothing was saved. Your parent selection is unchanged.',
              )}
            </p>
          </div>
        )}
        {phase === 'idle' && (
          <p className="text-sm text-muted-foreground">
            {anyResolved
              ? t('Run “Analyze Cross” to populate estimates for this parent pair.')
              : t('No cross selected yet.')}
          </p>
        )}
      </CardContent>
      <CardFooter className="border-t text-xs text-muted-foreground">
        {t(
          'Estimates describe modeled historical descendant phenotype summaries, not F1 performance or guaranteed cross outcomes.',
        )}
      </CardFooter>
    </Card>
  );
}
