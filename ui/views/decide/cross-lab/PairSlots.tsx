// The two parent slots with the swap between them, and the choice to suggest model-ready lines only. Enter in
// a slot analyses the pair once it can be analysed, and otherwise goes on to the slot still to fill.
import { useRef } from 'react';
import { ArrowLeftRightIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { Button } from '@/shell/ui/button';
import { useSearchShortcut } from '../../shared/use-search-shortcut';
import { ParentPicker } from './ParentPicker';
import type { CrossLab } from './use-cross-lab';

export function PairSlots({ lab }: { lab: CrossLab }) {
  const { t } = useTranslate();
  const { suggested, modelReady } = lab;
  const inputA = useSearchShortcut();
  const inputB = useRef<HTMLInputElement>(null);
  const enter = (ownResolved: boolean, other: HTMLInputElement | null, otherResolved: boolean) => {
    if (lab.allowed) void lab.analyze();
    else if (ownResolved && !otherResolved) other?.focus();
  };
  return (
    <>
      <div className="flex flex-col gap-3 rounded-xl border border-border bg-card p-4 shadow-(--tnd-card-shadow) md:flex-row md:items-start">
        <ParentPicker
          slot="A"
          text={lab.textA}
          onTextChange={lab.editA}
          lines={suggested}
          resolved={lab.lineA}
          conflict={false}
          modelReady={modelReady}
          inputRef={inputA}
          keyShortcut="/"
          onEnter={() => enter(lab.lineA !== undefined, inputB.current, lab.lineB !== undefined)}
        />
        <Button
          variant="outline"
          size="icon"
          className="self-center md:mt-7 md:self-start"
          aria-label={t('Swap Parent A and Parent B')}
          title={t('Swap Parent A and Parent B')}
          onClick={lab.swap}
        >
          <ArrowLeftRightIcon aria-hidden />
        </Button>
        <ParentPicker
          slot="B"
          text={lab.textB}
          onTextChange={lab.editB}
          lines={suggested}
          resolved={lab.lineB}
          conflict={lab.conflict}
          modelReady={modelReady}
          inputRef={inputB}
          onEnter={() => enter(lab.lineB !== undefined, inputA.current, lab.lineA !== undefined)}
        />
      </div>
      {modelReady && (
        <label className="-mt-2 flex w-fit items-center gap-2 text-sm text-muted-foreground">
          <input
            type="checkbox"
            className="size-4 accent-primary"
            checked={lab.readyOnly}
            onChange={(event) => lab.setReadyOnly(event.target.checked)}
          />
          {t('Suggest model-ready lines only')}
        </label>
      )}
    </>
  );
}
