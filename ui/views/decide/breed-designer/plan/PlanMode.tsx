// Plan mode's steps below the parent pool: the male pool of a two-pool plan, the objective and the plan's
// settings; the focus goes to the plan's heading once one is made.
import type { RefObject } from 'react';
import { GenerationCard } from '../GenerationCard';
import type { BreedDesigner } from '../use-breed-designer';
import { MalePoolCard } from './MalePoolCard';
import { PlanSettingsCard } from './PlanSettingsCard';
import type { CrossingPlanState } from './use-crossing-plan';

export function PlanModeSteps({
  designer,
  plan,
  resultsHeading,
}: {
  designer: BreedDesigner;
  plan: CrossingPlanState;
  resultsHeading: RefObject<HTMLDivElement | null>;
}) {
  return (
    <>
      {plan.settings.twoPools && <MalePoolCard plan={plan} />}
      <GenerationCard designer={designer} onResults={() => undefined} objectiveOnly />
      <PlanSettingsCard
        plan={plan}
        disabled={!designer.loaded}
        // "Make crossing plan" is disabled while it runs, which drops the focus; it goes on to the plan made.
        onPlanned={() => resultsHeading.current?.focus()}
      />
    </>
  );
}
