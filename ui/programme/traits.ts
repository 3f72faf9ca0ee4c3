// The four traits, in their fixed order: codes, display texts, units, ranking directions and display decimals.

export type TraitCode = 'GY' | 'DTF' | 'NO' | 'LB';
export type Direction = 'maximize' | 'minimize';

export interface Trait {
  code: TraitCode;
  /** Display name; a catalogue key. */
  name: string;
  /** A word or two for a narrow column heading; a catalogue key. */
  shortName: string;
  /** The unit exactly as the engine and the dataset write it; shown translated ("kg/ha" has no entry). */
  unit: string;
  /** Line Explorer's profile label; a catalogue key. */
  profileLabel: string;
  /**
   * The directions a ranking may take for this trait; the engine must accept each of them. One direction is
   * the trait's fixed objective; with two the breeder chooses.
   */
  directions: readonly Direction[];
  /** Cross Lab's Predictive Ranking badge, a catalogue key. */
  ranking: string;
  /** Decimals a value of this trait is shown with. */
  decimals: number;
}

export const TRAITS: readonly Trait[] = [
  {
    code: 'GY',
    name: 'Grain Yield',
    shortName: 'Yield',
    unit: 'kg/ha',
    profileLabel: 'Grain Yield (kg/ha)',
    directions: ['maximize'],
    ranking: 'Maximize',
    decimals: 0,
  },
  {
    code: 'DTF',
    name: 'Days to Flowering',
    shortName: 'Flowering',
    unit: 'days',
    profileLabel: 'Days to Flowering (days)',
    directions: ['minimize', 'maximize'],
    ranking: 'Earlier / Later',
    decimals: 1,
  },
  {
    code: 'NO',
    name: 'Stem Rot',
    shortName: 'Stem rot',
    unit: 'modified SES IRRI rating points',
    profileLabel: 'Stem Rot (severity rating)',
    directions: ['minimize'],
    ranking: 'Minimize',
    decimals: 1,
  },
  {
    code: 'LB',
    name: 'Leaf Blast',
    shortName: 'Blast',
    unit: 'SES IRRI rating points',
    profileLabel: 'Leaf Blast (severity rating)',
    directions: ['minimize'],
    ranking: 'Minimize',
    decimals: 1,
  },
];

export const TRAIT_CODES: readonly TraitCode[] = TRAITS.map((trait) => trait.code);

/** Decimals of prioritisation scores. */
export const SCORE_DECIMALS = 4;

/** The objective of a trait with one direction; undefined where the breeder chooses. */
export function fixedObjective(trait: Trait): Direction | undefined {
  return trait.directions.length === 1 ? trait.directions[0] : undefined;
}
