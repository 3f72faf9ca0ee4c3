// The running bundle's evidence per trait, for the views that use a trait: a mark beside a trait whose figures
// do not meet the validation criterion, and the question a breeder answers before ranking on such traits.
import { useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import { useTranslate } from '@/i18n/language';
import { traitEvidence, unsupportedTraits } from '@/programme/trait-evidence';
import { Button } from '@/shell/ui/button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/shell/ui/dialog';
import { EvidenceMark } from '@/shell/ui/evidence-mark';
import type { EngineMetadata } from '@/engine/types';
import { useEngineMetadata } from './use-engine-metadata';

export const WEAK_EVIDENCE = 'Weak evidence';
export const WEAK_EVIDENCE_REASON =
  'The validation figures of {trait} do not meet the criterion: its estimates may order crosses no better than the mean.';

// Figures that are all missing count as unsupported; a trait with no validation member at all (a bundle from
// no trainer of ours) is not judged.
function weakIn(metadata: EngineMetadata | undefined, codes: readonly string[]): string[] {
  if (!metadata) return [];
  const judged = codes.filter((code) => typeof metadata.traits?.[code]?.validation === 'object');
  return unsupportedTraits(judged, (code) => metadata.traits[code]?.validation);
}

/** Of `codes`, those the running bundle's figures do not support; empty while its metadata is unknown. */
export function useUnsupportedTraits(codes: readonly string[]): string[] {
  const metadata = useEngineMetadata();
  const key = codes.join(' ');
  return useMemo(() => weakIn(metadata, key ? key.split(' ') : []), [metadata, key]);
}

/** The mark beside trait `code`, or nothing where the running bundle's evidence holds or is not known yet. */
export function TraitEvidenceMark({ code, className }: { code: string; className?: string }) {
  const weak = useUnsupportedTraits([code]).length > 0;
  return weak ? <WeakEvidenceMark code={code} className={className} /> : null;
}

/** The mark beside trait `code` whose evidence is `figures` (an import report's), or nothing where it holds. */
export function FiguresEvidenceMark({ code, figures }: { code: string; figures: unknown }) {
  return traitEvidence(figures).supported ? null : <WeakEvidenceMark code={code} />;
}

function WeakEvidenceMark({ code, className }: { code: string; className?: string }) {
  const { t } = useTranslate();
  return (
    <EvidenceMark
      label={t(WEAK_EVIDENCE)}
      reason={t(WEAK_EVIDENCE_REASON, { trait: code })}
      className={className}
    />
  );
}

export interface RankingConfirmation {
  /** Resolves true at once where every trait is supported, else when the breeder agrees to rank on them. */
  confirm: (codes: readonly string[]) => Promise<boolean>;
  /** The question, to be rendered by the view. */
  dialog: ReactNode;
}

/** Ranking on traits whose evidence is weak asks first. */
export function useRankingConfirmation(): RankingConfirmation {
  const { t } = useTranslate();
  const metadata = useEngineMetadata();
  const [asked, setAsked] = useState<string[] | null>(null);
  const answer = useRef<((agreed: boolean) => void) | null>(null);
  const confirm = useCallback(
    (codes: readonly string[]) => {
      const weak = weakIn(metadata, codes);
      if (weak.length === 0) return Promise.resolve(true);
      return new Promise<boolean>((resolve) => {
        answer.current = resolve;
        setAsked(weak);
      });
    },
    [metadata],
  );
  const close = (agreed: boolean) => {
    answer.current?.(agreed);
    answer.current = null;
    setAsked(null);
  };
  const dialog = (
    <Dialog open={asked !== null} onOpenChange={(open) => !open && close(false)}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{t('Rank on traits with weak evidence?')}</DialogTitle>
          <DialogDescription>
            {t(
              '{traits}: the validation figures do not meet the criterion, so the ranking may order crosses no better than the mean.',
              { traits: (asked ?? []).join(', ') },
            )}
          </DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" onClick={() => close(false)}>
            {t('Cancel')}
          </Button>
          <Button onClick={() => close(true)}>{t('Rank anyway')}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
  return { confirm, dialog };
}
