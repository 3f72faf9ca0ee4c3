// The four fixed traits, in their fixed order, with display names and units (English texts, translated at display).
import type { TraitCode } from '@/services/reference-types';

export interface TraitInfo {
  code: TraitCode;
  name: string;
  unit: string;
}

export const TRAITS: readonly TraitInfo[] = [
  { code: 'GY', name: 'Grain Yield', unit: 'kg/ha' },
  { code: 'DTF', name: 'Days to Flowering', unit: 'days' },
  { code: 'NO', name: 'Stem Rot', unit: 'modified SES IRRI rating points' },
  { code: 'LB', name: 'Leaf Blast', unit: 'SES IRRI rating points' },
];

const byCode = new Map(TRAITS.map((trait) => [trait.code as string, trait]));

export function traitInfo(code: string): TraitInfo | undefined {
  return byCode.get(code);
}
