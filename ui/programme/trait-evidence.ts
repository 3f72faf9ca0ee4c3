// Whether a trait's validation figures support ranking on it. Where a trait has all three cross-level figures
// (cross-validated and baseline MAE, forward-in-time r) they decide; where any is missing, as in a programme
// without recorded crosses or first trial years, the line-level figures decide. Without either there is no
// evidence, and that is not support.

export type EvidenceBasis = 'cross' | 'line' | 'none';

export interface TraitEvidence {
  supported: boolean;
  basis: EvidenceBasis;
}

export const MINIMUM_FORWARD_R = 0.5;

function member(source: Record<string, unknown>, ...names: string[]): number | undefined {
  for (const name of names) {
    const value = source[name];
    if (typeof value === 'number' && Number.isFinite(value)) return value;
  }
  return undefined;
}

/** `figures`: a trait's validation figures, as the bundle's metadata or an import report holds them. */
export function traitEvidence(figures: unknown): TraitEvidence {
  const source = figures !== null && typeof figures === 'object' ? (figures as Record<string, unknown>) : {};
  const mae = member(source, 'cross_validated_mae');
  const baseline = member(source, 'baseline_mae');
  // Programmes imported by earlier versions name the forward-in-time correlation differently.
  const forward = member(source, 'forward_r', 'forward_in_time_r');
  if (mae !== undefined && baseline !== undefined && forward !== undefined) {
    return { supported: mae < baseline && forward >= MINIMUM_FORWARD_R, basis: 'cross' };
  }
  const low = member(source, 'line_r_low');
  const lineMae = member(source, 'line_mae');
  const lineBaseline = member(source, 'line_baseline_mae');
  if (low !== undefined && lineMae !== undefined && lineBaseline !== undefined) {
    return { supported: low > 0 && lineMae < lineBaseline, basis: 'line' };
  }
  return { supported: false, basis: 'none' };
}

/** Of `codes`, those whose figures (looked up by `figuresOf`) do not support ranking, in the order given. */
export function unsupportedTraits(codes: readonly string[], figuresOf: (code: string) => unknown): string[] {
  return codes.filter((code) => !traitEvidence(figuresOf(code)).supported);
}
