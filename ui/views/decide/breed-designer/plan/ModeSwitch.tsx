// Breed Designer's two modes: ranked pairs, or a crossing plan of N crosses under constraints.
import { useTranslate } from '@/i18n/language';
import { cn } from '@/shell/ui/cn';

export type DesignerMode = 'ranked' | 'plan';

const MODES: { mode: DesignerMode; label: string }[] = [
  { mode: 'ranked', label: 'Ranked pairs' },
  { mode: 'plan', label: 'Crossing plan' },
];

export function ModeSwitch({ mode, onMode }: { mode: DesignerMode; onMode: (mode: DesignerMode) => void }) {
  const { t } = useTranslate();
  return (
    <div
      role="group"
      aria-label={t('Breed Designer mode')}
      className="flex w-fit rounded-lg border border-border p-0.5"
    >
      {MODES.map((entry) => (
        <button
          key={entry.mode}
          type="button"
          aria-pressed={mode === entry.mode}
          onClick={() => onMode(entry.mode)}
          className={cn(
            'rounded-md px-3 py-1 text-sm outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50',
            mode === entry.mode
              ? 'bg-primary text-primary-foreground'
              : 'text-muted-foreground hover:bg-muted',
          )}
        >
          {t(entry.label)}
        </button>
      ))}
    </div>
  );
}
