// Beside "Rank by": the weighted traits for which usefulness ordered the programme's own recorded families by
// their best progeny no better than the predicted mean did.
import type { Direction } from '@/engine/types';
import { useTranslate } from '@/i18n/language';
import { formatNumber } from '@/i18n/format';
import { fixedObjective, type TraitCode } from '@/programme/traits';
import type { BreedDesigner } from './use-breed-designer';
import { useUsefulnessCheck, type UsefulnessCheckData } from './use-usefulness-check';
import { usefulnessVerdict, type UsefulnessVerdict } from './usefulness-check';

function verdictFor(data: UsefulnessCheckData, code: TraitCode, better: Direction): UsefulnessVerdict | null {
  const predictions = data.predictions[code];
  return predictions ? usefulnessVerdict(data.families[code] ?? [], predictions, better) : null;
}

export function UsefulnessCheckNote({ designer }: { designer: BreedDesigner }) {
  const { t, locale } = useTranslate();
  const check = useUsefulnessCheck(designer.criterion === 'usefulness', designer.traits);
  if (check.status === 'failed') {
    return (
      <p role="status" className="-mt-2 text-xs text-muted-foreground">
        {t('The check of usefulness against the recorded families could not be made: {reason}', {
          reason: t(check.failure.text, check.failure.values),
        })}
      </p>
    );
  }
  if (check.status !== 'done') return null;
  const notes: { code: TraitCode; verdict: UsefulnessVerdict }[] = [];
  for (const trait of designer.traits) {
    const better = fixedObjective(trait) ?? designer.priorities[trait.code];
    if (!((designer.weights[trait.code] ?? 0) > 0) || (better !== 'maximize' && better !== 'minimize'))
      continue;
    const verdict = verdictFor(check.data, trait.code, better);
    if (verdict?.noBetter) notes.push({ code: trait.code, verdict });
  }
  if (notes.length === 0) return null;
  return (
    <ul aria-label={t('Usefulness in the recorded families')} className="-mt-2 text-xs text-muted-foreground">
      {notes.map(({ code, verdict }) => (
        <li key={code}>
          {t(
            'In this programme’s recorded families, usefulness ordered the best progeny no better than the mean for {trait} (r {usefulness} against {mean}, {families} families).',
            {
              trait: code,
              usefulness: formatNumber(verdict.usefulnessCorrelation, locale, 2),
              mean: formatNumber(verdict.meanCorrelation, locale, 2),
              families: formatNumber(verdict.families, locale),
            },
          )}
        </li>
      ))}
    </ul>
  );
}
