// The Overview's loading panel and the breathing placeholders in the shape of the loaded page.
import { DatabaseIcon, DnaIcon, GitForkIcon, SproutIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import './overview-loading.css';

export function OverviewLoading() {
  const { t } = useTranslate();
  const chips = [
    { label: 'Pedigree', Icon: GitForkIcon },
    { label: 'Genotypes', Icon: DnaIcon },
    { label: 'Phenotypes', Icon: SproutIcon },
  ];
  return (
    <div className="mx-auto flex w-full max-w-[1208px] flex-col gap-4">
      <div
        role="status"
        aria-live="polite"
        aria-atomic="true"
        className="relative flex flex-col items-center gap-4 overflow-hidden rounded-xl border border-border bg-card px-6 py-10 text-center"
      >
        <div
          aria-hidden
          className="pointer-events-none absolute inset-x-0 top-0 h-40 bg-[radial-gradient(ellipse_at_top,var(--accent),transparent_70%)]"
        />
        <div aria-hidden className="relative flex size-24 items-center justify-center">
          <div className="absolute inset-0 rounded-full border border-primary/20" />
          <div className="tnd-overview-orbit absolute inset-0">
            <span className="absolute top-[-3px] left-1/2 size-1.5 -translate-x-1/2 rounded-full bg-primary" />
          </div>
          <div className="flex size-16 items-center justify-center rounded-2xl bg-accent text-accent-foreground">
            <DnaIcon className="size-7" />
          </div>
        </div>
        <div className="relative">
          <h2 className="text-lg font-semibold">{t('Loading local data...')}</h2>
          <p className="text-sm text-muted-foreground">
            {t('Preparing your rice breeding research workspace.')}
          </p>
        </div>
        <div aria-hidden className="relative h-1 w-44 overflow-hidden rounded-full bg-muted">
          <div className="tnd-overview-sweep h-full w-1/2 rounded-full bg-primary" />
        </div>
        <ul className="relative flex flex-wrap justify-center gap-2">
          {chips.map(({ label, Icon }) => (
            <li
              key={label}
              className="inline-flex items-center gap-1.5 rounded-full border border-border bg-secondary px-2.5 py-0.5 text-xs"
            >
              <Icon aria-hidden className="size-3.5" />
              {t(label)}
            </li>
          ))}
        </ul>
        <p className="relative inline-flex items-center gap-1.5 text-xs text-muted-foreground">
          <DatabaseIcon aria-hidden className="size-3.5" />
          {t('Local workspace')}
        </p>
      </div>

      <div aria-hidden className="tnd-overview-breathe flex flex-col gap-4">
        <div className="grid grid-cols-2 gap-4 md:grid-cols-4">
          {[0, 1, 2, 3].map((key) => (
            <div key={key} className="h-20 rounded-xl bg-muted" />
          ))}
        </div>
        <div className="grid gap-4 md:grid-cols-3">
          <div className="flex flex-col gap-4 rounded-xl bg-muted/70 p-5 md:col-span-2">
            {[0, 1, 2].map((key) => (
              <div key={key} className="flex flex-col gap-2">
                <div className="h-3 w-40 rounded bg-muted-foreground/15" />
                <div className="h-2 rounded-full bg-muted-foreground/15" />
              </div>
            ))}
          </div>
          <div className="flex flex-col gap-3 rounded-xl bg-muted/70 p-5">
            <div className="h-16 rounded-lg bg-muted-foreground/15" />
            <div className="h-16 rounded-lg bg-muted-foreground/15" />
          </div>
        </div>
      </div>
    </div>
  );
}
