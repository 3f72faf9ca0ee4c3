// Amber panel with a title and bullets, for scientific limitations.
import { TriangleAlertIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { cn } from '@/shell/ui/cn';

export function CautionBox({
  title,
  bullets,
  className,
}: {
  title: string;
  bullets: string[];
  className?: string;
}) {
  const { t } = useTranslate();
  return (
    <section
      aria-label={t(title)}
      className={cn(
        'rounded-xl border border-caution-border bg-caution-bg p-4 text-sm text-caution',
        className,
      )}
    >
      <h3 className="mb-2 flex items-center gap-2 font-semibold">
        <TriangleAlertIcon className="size-4" aria-hidden />
        {t(title)}
      </h3>
      <ul className="list-disc space-y-1 pl-5">
        {bullets.map((bullet) => (
          <li key={bullet}>{t(bullet)}</li>
        ))}
      </ul>
    </section>
  );
}
