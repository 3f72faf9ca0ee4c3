// A crossing plan's settings kept per programme across restarts, read back member by member: whatever does not
// hold up takes its default.
import {
  DEFAULT_PLAN_SETTINGS,
  MAX_PLAN_CROSSES,
  type DiversityTarget,
  type PlanSettings,
} from './plan-settings';

export function planSettingsKey(programmeId: string): string {
  return `tandura-crossing-plan/${programmeId}`;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const within = (value: unknown, min: number, max: number): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value >= min && value <= max;
const count = (value: unknown, min: number, fallback: number) =>
  Number.isInteger(value) && within(value, min, MAX_PLAN_CROSSES) ? value : fallback;
const limit = (value: unknown, min: number, max: number, fallback: number | null) =>
  value === null ? null : within(value, min, max) ? value : fallback;
const text = (value: unknown, fallback: string) => (typeof value === 'string' ? value : fallback);

function diversityOf(value: unknown): DiversityTarget {
  if (!isRecord(value)) return DEFAULT_PLAN_SETTINGS.diversity;
  if (value.kind === 'coancestry-max' && within(value.value, 0, 1))
    return { kind: 'coancestry-max', value: value.value };
  if (value.kind === 'coancestry-weight' && within(value.value, 0, 1000))
    return { kind: 'coancestry-weight', value: value.value };
  return DEFAULT_PLAN_SETTINGS.diversity;
}

export function parsePlanSettings(stored: unknown): PlanSettings {
  const kept = isRecord(stored) ? stored : {};
  const defaults = DEFAULT_PLAN_SETTINGS;
  const maxUses = limit(kept.maxUses, 1, MAX_PLAN_CROSSES, defaults.maxUses);
  return {
    name: text(kept.name, defaults.name),
    crosses: count(kept.crosses, 1, defaults.crosses),
    minUses: count(kept.minUses, 0, defaults.minUses),
    maxUses: maxUses === null || Number.isInteger(maxUses) ? maxUses : defaults.maxUses,
    maxPairKinship: limit(kept.maxPairKinship, 0, 2, defaults.maxPairKinship),
    diversity: diversityOf(kept.diversity),
    twoPools: typeof kept.twoPools === 'boolean' ? kept.twoPools : defaults.twoPools,
    include: text(kept.include, defaults.include),
    exclude: text(kept.exclude, defaults.exclude),
  };
}
