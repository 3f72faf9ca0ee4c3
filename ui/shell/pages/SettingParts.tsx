// The pieces every Settings card is made of: the card, a labelled row, a segmented choice, a path in monospace.
import type { ReactNode } from 'react';
import { RadioGroup } from 'radix-ui';
import { useTranslate } from '@/i18n/language';
import { SectionCard } from '@/shell/status';
import { cn } from '@/shell/ui/cn';

/** Setting rows lay themselves out by the card's width. */
export function SettingsCard({
  icon,
  title,
  children,
}: {
  icon: ReactNode;
  title: string;
  children: ReactNode;
}) {
  return (
    <SectionCard icon={icon} title={title} className="@container/card" contentClassName="flex flex-col">
      {children}
    </SectionCard>
  );
}

export function SettingRow({
  label,
  description,
  stacked = false,
  children,
}: {
  label: string;
  description?: string;
  stacked?: boolean;
  children: ReactNode;
}) {
  return (
    <div
      className={cn(
        'flex min-h-(--tnd-setting-row-height) flex-col justify-center gap-2 border-t border-border py-(--tnd-setting-row-padding) text-sm first:border-t-0',
        !stacked && '@[28rem]/card:flex-row @[28rem]/card:items-center @[28rem]/card:justify-between',
      )}
    >
      <div className="min-w-0">
        <div className="font-medium">{label}</div>
        {description && <p className="max-w-[260px] text-xs text-muted-foreground">{description}</p>}
      </div>
      <div className={cn('min-w-0', !stacked && '@[28rem]/card:text-right')}>{children}</div>
    </div>
  );
}

export function Segmented<V extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: string;
  options: readonly (readonly [V, string])[];
  onChange: (value: V) => void;
}) {
  const { t } = useTranslate();
  return (
    <RadioGroup.Root
      aria-label={label}
      value={value}
      onValueChange={(next) => onChange(next as V)}
      orientation="horizontal"
      className="inline-flex rounded-md border border-border bg-card p-0.5"
    >
      {options.map(([option, optionLabel]) => (
        <RadioGroup.Item
          key={option}
          value={option}
          className="h-7 min-w-[58px] rounded-[5px] px-2.5 text-sm text-muted-foreground outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50 data-[state=checked]:bg-nav-active data-[state=checked]:font-medium data-[state=checked]:text-nav-label-active"
        >
          {t(optionLabel)}
        </RadioGroup.Item>
      ))}
    </RadioGroup.Root>
  );
}

export function Mono({ children }: { children: ReactNode }) {
  return <span className="font-mono text-xs break-all">{children}</span>;
}
