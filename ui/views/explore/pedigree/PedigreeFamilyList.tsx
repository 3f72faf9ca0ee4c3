// Beside the graph: every recorded offspring of the centred line with its other parents and one trait, sortable.
import { useState } from 'react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import { useTraits } from '@/programme/trait-table-context';
import { traitLabel } from '@/programme/traits';
import type { PedigreeDescendant } from '@/services/reference-types';
import { Button } from '@/shell/ui/button';
import { Card, CardContent } from '@/shell/ui/card';
import { LabelledSelect } from '@/shell/ui/labelled-select';
import { SORT_BY_ID, familyRows, type FamilySort } from './family-list';

interface PedigreeFamilyListProps {
  family: readonly PedigreeDescendant[];
  onRecentre: (id: string) => void;
}

export function PedigreeFamilyList({ family, onRecentre }: PedigreeFamilyListProps) {
  const { t } = useTranslate();
  const format = useFormat();
  const traits = useTraits();
  const [sort, setSort] = useState<FamilySort>(traits[0].code);
  // Sorting by id keeps the trait column on the last trait chosen.
  const [trait, setTrait] = useState<string>(traits[0].code);
  const rows = familyRows(family, trait, sort);
  const options = [
    ...traits.map((entry) => ({
      value: entry.code,
      label: t('{trait}, highest first', { trait: traitLabel(t, entry, 'name') }),
    })),
    { value: SORT_BY_ID, label: t('Line ID') },
  ];
  return (
    <Card size="sm">
      <CardContent className="flex flex-col gap-2">
        <h3 className="section-caption">{t('Descendants and their other parents')}</h3>
        <LabelledSelect
          label={t('Sort by')}
          value={sort}
          options={options}
          onValueChange={(chosen) => {
            setSort(chosen);
            if (chosen !== SORT_BY_ID) setTrait(chosen);
          }}
        />
        <div className="max-h-[360px] overflow-auto rounded-md border border-border">
          <table aria-label={t('Descendants and their other parents')} className="w-full text-xs">
            <thead className="sticky top-0 bg-card text-left text-muted-foreground">
              <tr>
                <th scope="col" className="px-2 py-1.5 font-medium">
                  {t('Line')}
                </th>
                <th scope="col" className="px-2 py-1.5 font-medium">
                  {t('Other parent')}
                </th>
                <th scope="col" className="px-2 py-1.5 text-right font-medium">
                  {trait}
                </th>
              </tr>
            </thead>
            <tbody className="divide-y divide-border">
              {rows.map((row) => (
                <tr key={row.id}>
                  <td className="px-1 py-0.5">
                    <Button
                      variant="ghost"
                      size="xs"
                      className="font-mono"
                      onClick={() => onRecentre(row.id)}
                    >
                      {row.id}
                    </Button>
                  </td>
                  <td className="px-2 py-0.5 font-mono break-all">
                    {row.mates.length > 0 ? row.mates.join(', ') : t('None recorded')}
                  </td>
                  <td className="px-2 py-0.5 text-right tabular-nums">
                    {row.value === null ? t('Not recorded') : format.trait(trait, row.value)}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      </CardContent>
    </Card>
  );
}
