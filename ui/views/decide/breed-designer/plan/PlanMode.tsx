// Plan mode below the parent pool: the male pool of a two-pool plan, the objective, the plan's settings and
// the plan made, the focus going to its heading once made.
import { useRef } from 'react';
import { GenerationCard } from '../GenerationCard';
import type { BreedDesigner } from '../use-breed-designer';
import { MalePoolCard } from './MalePoolCard';
import { PlanResultsCard } from './PlanResultsCard';
import { PlanSettingsCard } from './PlanSettingsCard';
import { useCrossingPlan } from './use-crossing-plan';

export function PlanModeSteps({ designer }: { designer: BreedDesigner }) {
  const plan = useCrossingPlan(designer);
  // "Make crossing plan" is disabled while it runs, which drops the focus; it goes on to the plan made.
  const resultsHeading = useRef<HTMLDivElement>(null);
  return (
    <>
      {plan.settings.twoPools && <MalePoolCard plan={plan} />}
      <GenerationCard designer={designer} onResults={() => undefined} objectiveOnly />
      <PlanSettingsCard
        plan={plan}
        disabled={!designer.loaded}
        onPlanned={() => resultsHeading.current?.focus()}
      />
      <PlanResultsCard plan={plan} names={designer.names} headingRef={resultsHeading} />
    </>
  );
}
