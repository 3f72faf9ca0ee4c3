// The lines the pair has already produced, as the pedigree records them: each trait's observed mean and records.
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import type { LineRecord } from '@/services/reference-types';
import { useTraits } from '@/programme/trait-table-context';
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from '@/shell/ui/table';
import { observedTrait } from './pair-evidence';

export function RecordedDescendants({ descendants }: { descendants: readonly LineRecord[] }) {
  const { t } = useTranslate();
  const format = useFormat();
  const traits = useTraits();
  return (
    <div className="flex flex-col gap-1">
      <Table aria-label={t('Recorded descendants of this cross')}>
        <TableHeader>
          <TableRow>
            <TableHead>{t('Line')}</TableHead>
            {traits.map((trait) => (
              <TableHead key={trait.code}>{trait.code}</TableHead>
            ))}
          </TableRow>
        </TableHeader>
        <TableBody>
          {descendants.map((line) => (
            <TableRow key={line.id}>
              <TableCell className="font-mono">{line.id}</TableCell>
              {traits.map((trait) => {
                const { mean, records } = observedTrait(line, trait.code);
                return (
                  <TableCell key={trait.code} className="tabular-nums">
                    {mean === null
                      ? '—'
                      : `${format.number(mean, trait.decimals)} (${format.count(records)})`}
                  </TableCell>
                );
              })}
            </TableRow>
          ))}
        </TableBody>
      </Table>
      <p className="text-xs text-muted-foreground">
        {t('Each value: the line’s observed mean (number of records).')}
      </p>
    </div>
  );
}
