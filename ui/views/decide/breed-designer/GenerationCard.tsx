// Step 2: how the pairs are generated and ranked: each modelled trait's weight, the direction of each trait
// ranked either way, how many pairs, the ranking criterion, a cap on each parent's uses and the fixed rules;
// then Generate.
import { spreadUnavailableText } from '@/engine/spread-unavailable';
import type { RankCriterion } from '@/engine/types';
import { useTranslate } from '@/i18n/language';
import { formatNumber } from '@/i18n/format';
import { notModelledReasonText } from '@/shell/not-modelled-reason';
import { directionTexts } from '@/programme/direction-texts';
import { fixedObjective, type Trait } from '@/programme/traits';
import { useTraits } from '@/programme/trait-table-context';
import { Loader2Icon } from 'lucide-react';
import { TraitEvidenceMark, useRankingConfirmation } from '@/shell/trait-evidence';
import { Button } from '@/shell/ui/button';
import { Label } from '@/shell/ui/label';
import { LabelledSelect } from '@/shell/ui/labelled-select';
import {
  GENERATION_RULES,
  MAX_WEIGHT,
  NO_PARENT_CAP,
  maxCandidatesFromInput,
  parentCapFromInput,
  weightFromInput,
  type Priority,
} from './breed-designer-logic';
import { NumberField } from './NumberField';
import { RuleSwitch } from './RuleSwitch';
import { StepCard } from './StepCard';
import { UsefulnessCheckNote } from './UsefulnessCheckNote';
import type { BreedDesigner } from './use-breed-designer';

function GenerationRules() {
  const { t } = useTranslate();
  return (
    <div className="flex flex-col gap-2 rounded-lg border border-border bg-panel p-3">
      <RuleSwitch label={t('Exclude self-crosses')} checked={GENERATION_RULES.excludeSelfCrosses} disabled />
      <RuleSwitch
        label={t('Exclude duplicate parent pairs')}
        checked={GENERATION_RULES.excludeDuplicatePairs}
        disabled
      />
      <RuleSwitch
        label={t('Exclude historically recorded crosses')}
        checked={GENERATION_RULES.excludeHistorical}
        disabled
      />
    </div>
  );
}

/** The direction chooser of a trait the breeder may rank either way. */
function PrioritySelect({ trait, designer }: { trait: Trait; designer: BreedDesigner }) {
  const { t } = useTranslate();
  const texts = directionTexts(trait);
  return (
    <LabelledSelect
      label={t(texts.label, { trait: trait.code })}
      value={designer.priorities[trait.code] ?? ''}
      disabled={designer.busy}
      placeholder={t('Select priority')}
      options={[
        { value: 'minimize', label: t(texts.minimize) },
        { value: 'maximize', label: t(texts.maximize) },
      ]}
      onValueChange={(value: Priority) => designer.choosePriority(trait.code, value)}
    />
  );
}

/** `onResults` is told when a run put new results on screen. With `objectiveOnly` (a crossing plan, which sets
 * its own count and caps) only the weights, the directions and the criterion are shown. */
export function GenerationCard({
  designer,
  onResults,
  objectiveOnly = false,
}: {
  designer: BreedDesigner;
  onResults: () => void;
  objectiveOnly?: boolean;
}) {
  const { t, locale } = useTranslate();
  const { weights, busy } = designer;
  const traits = useTraits();
  const modelled = traits.filter((trait) => trait.modelled);
  const unmodelled = traits.filter((trait) => !trait.modelled);
  // Weighted traits whose spread the engine withholds: there is no usefulness to rank them by.
  const withoutSpread = modelled.filter((trait) => trait.spreadUnavailable && (weights[trait.code] ?? 0) > 0);
  const evidence = useRankingConfirmation();
  return (
    <StepCard step={2} title={objectiveOnly ? t('Objective') : t('Configure Cross Generation')}>
      {evidence.dialog}
      <div className="grid grid-cols-2 gap-3 sm:grid-cols-4">
        {modelled.map(({ code }) => (
          <div key={code} className="flex flex-col gap-1">
            <Label>
              {t('{trait} weight', { trait: code })}
              <NumberField
                value={weights[code] ?? 0}
                parse={weightFromInput}
                onValue={(value) => designer.setWeight(code, value)}
                min={0}
                max={MAX_WEIGHT}
                step={0.1}
                disabled={busy}
              />
            </Label>
            <TraitEvidenceMark code={code} />
          </div>
        ))}
      </div>
      <p className="-mt-2 text-xs text-muted-foreground">
        {t('Set a weight to 0 to omit a trait.')}{' '}
        {t('Each weight is at most {max}.', { max: formatNumber(MAX_WEIGHT, locale) })}
      </p>
      {unmodelled.length > 0 && (
        <ul aria-label={t('Traits without a model')} className="-mt-2 text-xs text-muted-foreground">
          {unmodelled.map((trait) => (
            <li key={trait.code}>
              {t('{trait} cannot be weighted: {reason}', {
                trait: trait.code,
                reason: trait.notModelledReason
                  ? notModelledReasonText(trait.notModelledReason, t)
                  : t('not modelled'),
              })}
            </li>
          ))}
        </ul>
      )}
      <div className="grid gap-3 sm:grid-cols-2">
        {modelled
          .filter((trait) => !fixedObjective(trait))
          .map((trait) => (
            <PrioritySelect key={trait.code} trait={trait} designer={designer} />
          ))}
        {!objectiveOnly && (
          <Label>
            {t('Maximum candidate count')}
            <NumberField
              value={designer.maxCandidates}
              parse={maxCandidatesFromInput}
              onValue={designer.setMaxCandidates}
              min={1}
              max={500}
            />
          </Label>
        )}
      </div>
      <div className="grid gap-3 sm:grid-cols-2">
        <LabelledSelect
          label={t('Rank by')}
          value={designer.criterion}
          disabled={busy}
          options={[
            { value: 'mean', label: t('Predicted mean') },
            { value: 'usefulness', label: t('Usefulness (best 10% of progeny)') },
          ]}
          onValueChange={(value: RankCriterion) => designer.chooseCriterion(value)}
        />
        {!objectiveOnly && (
          <Label>
            {t('Use each parent at most N times')}
            <NumberField
              value={designer.parentCap}
              parse={parentCapFromInput}
              show={(value) => (value === NO_PARENT_CAP ? '' : String(value))}
              onValue={designer.setParentCap}
              min={1}
              step={1}
              placeholder={t('No limit')}
              disabled={busy}
            />
          </Label>
        )}
      </div>
      <UsefulnessCheckNote designer={designer} />
      {withoutSpread.length > 0 && (
        <ul aria-label={t('Traits without a progeny spread')} className="-mt-2 text-xs text-muted-foreground">
          {withoutSpread.map((trait) => (
            <li key={trait.code}>
              {t('{trait} has no usefulness to rank by: {reason}', {
                trait: trait.code,
                reason: t(spreadUnavailableText(trait.spreadUnavailable!)),
              })}
            </li>
          ))}
        </ul>
      )}
      {!objectiveOnly && <GenerationRules />}
      {!objectiveOnly && (
        <div className="flex flex-wrap gap-2">
          <Button
            className="w-fit"
            onClick={() => void designer.generate(evidence.confirm).then((shown) => shown && onResults())}
            disabled={busy || !designer.loaded}
          >
            {busy && <Loader2Icon className="animate-spin" aria-hidden />}
            {busy ? t('Analyzing…') : t('Generate Candidate Pairs')}
          </Button>
          <Button
            variant="outline"
            className="w-fit"
            onClick={designer.resetToDefaults}
            disabled={busy}
            title={t('Weights, criterion, cap and pool filters return to their defaults for this programme.')}
          >
            {t('Reset to defaults')}
          </Button>
        </div>
      )}
    </StepCard>
  );
}
