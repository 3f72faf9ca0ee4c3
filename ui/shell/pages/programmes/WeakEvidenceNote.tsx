// Before "Use this programme": the traits whose validation figures do not meet the criterion, so the breeder
// knows ranking on them will ask first.
import { useTranslate } from '@/i18n/language';
import { unsupportedTraits } from '@/programme/trait-evidence';
import type { ImportReport } from '@/services/programme-service';

export function WeakEvidenceNote({ report }: { report?: ImportReport }) {
  const { t } = useTranslate();
  const validation = report?.validation ?? {};
  const weak = unsupportedTraits(Object.keys(validation), (code) => validation[code]);
  if (weak.length === 0) return null;
  return (
    <p
      role="note"
      className="rounded-md border border-caution-border bg-caution-bg px-2 py-1 text-xs text-caution"
    >
      {t('Ranking on {traits} asks for confirmation: their validation figures do not meet the criterion.', {
        traits: weak.join(', '),
      })}
    </p>
  );
}
