// Amber panel with a title and bullets, for scientific limitations.
import { useTranslate } from '@/i18n/language';
import { CautionPanel } from '@/shell/status';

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
    <CautionPanel title={t(title)} className={className}>
      <ul className="list-disc space-y-1 pl-5">
        {bullets.map((bullet) => (
          <li key={bullet}>{t(bullet)}</li>
        ))}
      </ul>
    </CautionPanel>
  );
}
