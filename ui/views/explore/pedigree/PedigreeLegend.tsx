// Under the pedigree graph: what each node's look means, and that only recorded relationships are drawn.
import type { ReactNode } from 'react';
import { useTranslate } from '@/i18n/language';

export function PedigreeLegend() {
  const { t } = useTranslate();
  return (
    <div className="flex flex-wrap items-center gap-x-4 gap-y-2 border-t border-border pt-3 text-xs">
      <LegendItem swatch={<span className="size-3 rounded-[3px] bg-accent ring-1 ring-primary/40" />}>
        {t('Selected')}
      </LegendItem>
      <LegendItem swatch={<span className="size-3 rounded-[3px] bg-foreground/70" />}>
        {t('Genotype available')}
      </LegendItem>
      <LegendItem swatch={<span className="size-3 rounded-[3px] border border-muted-foreground/70" />}>
        {t('No genotype')}
      </LegendItem>
      <LegendItem
        swatch={<span className="h-3 w-5 rounded-[3px] border border-graph-missing-border bg-secondary" />}
      >
        {t('Missing record')}
      </LegendItem>
      <span className="ml-auto text-[11px] text-muted-foreground">
        {t('Recorded relationships only · no inference from SNP similarity')}
      </span>
    </div>
  );
}

function LegendItem({ swatch, children }: { swatch: ReactNode; children: ReactNode }) {
  return (
    <span className="inline-flex items-center gap-1.5">
      <span aria-hidden className="inline-flex">
        {swatch}
      </span>
      {children}
    </span>
  );
}
