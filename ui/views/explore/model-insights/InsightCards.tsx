// Model Insights' cards: the card frame with its heading, a scope note, and the two tables of the trait models.
import { spreadUnavailableText } from '@/engine/spread-unavailable';
import type { SpreadUnavailable } from '@/engine/types';
import type { ReactNode } from 'react';
import type { EngineMetadata } from '@/engine/types';
import { useTranslate } from '@/i18n/language';
import { SectionCaption } from '@/shell/status';
import { Card, CardContent, CardHeader, CardTitle } from '@/shell/ui/card';
import { Table, TableBody, TableHead, TableHeader, TableRow, TableCell } from '@/shell/ui/table';
import {
  VALIDATION_CRITERION,
  VALIDATION_HEADINGS,
  validationCells,
  validationFigures,
} from '@/shell/validation-figures';
import { LineValidationTable } from './LineValidationTable';
import {
  countText,
  modelDetails,
  modelSummary,
  notModelledText,
  type TraitModel,
} from './model-insights-data';

type TraitEntries = readonly TraitModel[];

/** Each trait's model in a breeder's words, with the figures behind it one click away. */
export function TraitModelCard({
  traits,
  withheld = {},
}: {
  traits: TraitEntries;
  /** Per trait code, why the engine withholds its progeny spread. */
  withheld?: Readonly<Record<string, SpreadUnavailable>>;
}) {
  const { t, locale } = useTranslate();
  return (
    <HeadedCard heading={t('Trait Model Summary')} className="gap-3">
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead scope="col">{t('Trait')}</TableHead>
            <TableHead scope="col">{t('Model')}</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {traits.map(({ code, trait, entry }) => {
            if (!entry) {
              return (
                <TableRow key={code} className="h-[42px]" data-not-modelled={code}>
                  <TableCell className="align-top font-medium">{code}</TableCell>
                  <TableCell className="whitespace-normal text-muted-foreground">
                    {notModelledText(trait, t)}
                  </TableCell>
                </TableRow>
              );
            }
            const details = modelDetails(entry.model_configuration, t, locale);
            return (
              <TableRow key={code} className="h-[42px]">
                <TableCell className="align-top font-medium">{code}</TableCell>
                <TableCell className="whitespace-normal">
                  <p>{modelSummary(entry.model_configuration, t, locale)}</p>
                  {withheld[code] && (
                    <p className="mt-1 text-sm text-muted-foreground" data-spread-unavailable={code}>
                      {t('Progeny spread and usefulness: not available.')}{' '}
                      {t(spreadUnavailableText(withheld[code]))} ({withheld[code].reason})
                    </p>
                  )}
                  {details.length > 0 && (
                    <details className="mt-1 text-muted-foreground">
                      <summary className="cursor-pointer text-xs">{t('Details')}</summary>
                      <dl className="mt-1 grid grid-cols-[auto_1fr] gap-x-3 text-[13px]">
                        {details.map(({ label, value }) => (
                          <div key={label} className="contents">
                            <dt>{label}</dt>
                            <dd className="font-mono">{value}</dd>
                          </div>
                        ))}
                      </dl>
                    </details>
                  )}
                </TableCell>
              </TableRow>
            );
          })}
        </TableBody>
      </Table>
    </HeadedCard>
  );
}

/** Each trait's validation figures, and how many crosses the pedigree records. */
export function ValidationResultsCard({
  traits,
  metadata,
}: {
  traits: TraitEntries;
  metadata: EngineMetadata;
}) {
  const { t, locale } = useTranslate();
  // Without crosses in the pedigree the trainer has no cross-level figure to give: a row of dashes says
  // nothing, the reason does.
  const crossLevel = traits.some(
    ({ entry }) => entry && Object.values(validationFigures(entry)).some((value) => value !== undefined),
  );
  if (!crossLevel) {
    return (
      <HeadedCard heading={t('Validation Results')} className="gap-3">
        <p className="text-sm text-muted-foreground">
          {t(
            'No cross-level figures: the pedigree records no crosses with measured descendants to test the predictions against, so each trait is validated at the line level.',
          )}
        </p>
        <LineValidationTable traits={traits} />
      </HeadedCard>
    );
  }
  return (
    <HeadedCard heading={t('Validation Results')} className="gap-3">
      <Table>
        <TableHeader>
          <TableRow>
            {VALIDATION_HEADINGS.map((heading) => (
              // Seven columns fit a 1024 px window only with their headings wrapped.
              <TableHead key={heading} scope="col" className="align-bottom whitespace-normal">
                {t(heading)}
              </TableHead>
            ))}
          </TableRow>
        </TableHeader>
        <TableBody>
          {traits.map(({ code, trait, entry }) =>
            entry ? (
              <TableRow key={code} className="h-[42px]">
                {validationCells(code, entry, locale).map((cell, column) => (
                  <TableCell
                    key={VALIDATION_HEADINGS[column]}
                    className={column === 0 ? 'font-medium' : 'tabular-nums'}
                  >
                    {cell}
                  </TableCell>
                ))}
              </TableRow>
            ) : (
              <TableRow key={code} className="h-[42px]">
                <TableCell className="font-medium">{code}</TableCell>
                <TableCell colSpan={VALIDATION_HEADINGS.length - 1} className="text-muted-foreground">
                  {notModelledText(trait, t)}
                </TableCell>
              </TableRow>
            ),
          )}
        </TableBody>
      </Table>
      <p className="text-xs text-muted-foreground">{t(VALIDATION_CRITERION)}</p>
      <LineValidationTable traits={traits} />
      <div className="flex items-center justify-between border-t border-border pt-3 text-sm">
        <span className="text-muted-foreground">{t('Crosses recorded in the pedigree')}</span>
        <span className="font-medium tabular-nums">
          {countText(metadata.historical_pair_registry?.pair_count, locale)}
        </span>
      </div>
    </HeadedCard>
  );
}

export function ScopeCard({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Card size="sm">
      <CardContent className="flex flex-col gap-1">
        <SectionCaption>{title}</SectionCaption>
        <p className="text-sm">{children}</p>
      </CardContent>
    </Card>
  );
}

/** A card headed by the section's h2, with anything else for the header beside it. */
export function HeadedCard({
  heading,
  className,
  headerClassName,
  header,
  children,
}: {
  heading: string;
  className?: string;
  headerClassName?: string;
  header?: ReactNode;
  children: ReactNode;
}) {
  return (
    <Card className={className}>
      <CardHeader className={headerClassName}>
        <CardTitle>
          <h2>{heading}</h2>
        </CardTitle>
        {header}
      </CardHeader>
      <CardContent>{children}</CardContent>
    </Card>
  );
}
