// Why a trait has no model, as the import wrote it, in the interface language where its words are known.
import type { Translate } from '@/i18n/translate';

const TOO_FEW = /^only (\d+) lines with records; at least (\d+) are needed$/;
const NOT_FITTED = /^not fitted: (.+)$/s;

/** The import's reason in the interface language; a reason of other words is shown as written. */
export function notModelledReasonText(reason: string, t: Translate): string {
  const few = TOO_FEW.exec(reason);
  if (few)
    return t('only {records} lines with records; at least {needed} are needed', {
      records: few[1],
      needed: few[2],
    });
  const unfitted = NOT_FITTED.exec(reason);
  if (unfitted) return t('not fitted: {reason}', { reason: unfitted[1] });
  return reason;
}
