// The four traits as the Line Explorer names them in table headers and in the profile.
import type { TraitCode } from '@/services/reference-types';

export interface TraitDisplay {
  code: TraitCode;
  name: string;
  profileLabel: string;
}

export const TRAIT_DISPLAY: readonly TraitDisplay[] = [
  { code: 'GY', name: 'Grain Yield', profileLabel: 'Grain Yield (kg/ha)' },
  { code: 'DTF', name: 'Days to Flowering', profileLabel: 'Days to Flowering (days)' },
  { code: 'NO', name: 'Stem Rot', profileLabel: 'Stem Rot (severity rating)' },
  { code: 'LB', name: 'Leaf Blast', profileLabel: 'Leaf Blast (severity rating)' },
];
