// The `plan` request on the wire: its members in snake case, in the order the contract lists them.
import type { PlanRequest } from './plan-types';

/** The request's members in snake case and a fixed order; members left out take the engine's default. */
export function planWireMembers(request: PlanRequest): Record<string, unknown> {
  const wire: Record<string, unknown> = {};
  if ('pool' in request.pools) wire.pool = request.pools.pool;
  else {
    wire.female_pool = request.pools.femalePool;
    wire.male_pool = request.pools.malePool;
  }
  wire.crosses = request.crosses;
  wire.objectives = request.objectives;
  wire.weights = request.weights;
  wire.criterion = request.criterion;
  const optional: [string, unknown][] = [
    ['selected_fraction', request.selectedFraction],
    ['min_uses_per_parent', request.minUsesPerParent],
    ['max_uses_per_parent', request.maxUsesPerParent],
    ['max_pair_kinship', request.maxPairKinship],
    ['coancestry_max', request.coancestryMax],
    ['coancestry_weight', request.coancestryWeight],
    ['include', request.include],
    ['exclude', request.exclude],
    ['exclude_historical', request.excludeHistorical],
    ['frontier_points', request.frontierPoints],
  ];
  for (const [name, value] of optional) if (value !== undefined) wire[name] = value;
  return wire;
}
