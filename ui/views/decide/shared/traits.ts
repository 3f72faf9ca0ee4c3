// The four traits in their fixed order, with the texts the decision views show for them.
import type { TraitCode } from '@/services/reference-types';

export interface TraitInfo {
  code: TraitCode;
  name: string;
  unit: string;
  /** Predictive Ranking badge; `translate` false for the one text shown as is. */
  ranking: { text: string; translate: boolean };
}

export const TRAITS: readonly TraitInfo[] = [
  { code: 'GY', name: 'Grain Yield', unit: 'kg/ha', ranking: { text: 'Maximize', translate: true } },
  {
    code: 'DTF',
    name: 'Days to Flowering',
    unit: 'days',
    ranking: { text: 'Earlier / Later', translate: false },
  },
  {
    code: 'NO',
    name: 'Stem Rot',
    unit: 'modified SES IRRI rating points',
    ranking: { text: 'Minimize', translate: true },
  },
  {
    code: 'LB',
    name: 'Leaf Blast',
    unit: 'SES IRRI rating points',
    ranking: { text: 'Minimize', translate: true },
  },
];
