// A programme's traits: codes, display texts, units, ranking directions, decimals and kind, in the programme's
// order. The sample's four are fixed here; any other programme's come from its engine's trait table.

export type TraitCode = string;
export type Direction = 'maximize' | 'minimize';

/** One trait as the engine's `metadata` lists it under `trait_table`. */
export interface EngineTraitEntry {
  code: string;
  name: string;
  unit: string;
  decimals: number;
  directions: readonly Direction[];
  kind: 'continuous' | 'rating';
  scale?: { min: number; max: number };
  modelled: boolean;
  not_modelled_reason?: string;
  spread_unavailable?: { code: string; reason: string };
}

export interface Trait {
  code: TraitCode;
  /** Display name. */
  name: string;
  /** A word or two for a narrow column heading. */
  shortName: string;
  /** The unit exactly as the engine and the dataset write it. */
  unit: string;
  /** Line Explorer's profile label. */
  profileLabel: string;
  /**
   * The directions a ranking may take for this trait; the engine must accept each of them. One direction is
   * the trait's fixed objective; with two the breeder chooses.
   */
  directions: readonly Direction[];
  /** Cross Lab's Predictive Ranking badge: the interface's own text, always a catalogue key. */
  ranking: string;
  /** Decimals a value of this trait is shown with. */
  decimals: number;
  kind: 'continuous' | 'rating';
  /** A rating's bounds. */
  scale?: { min: number; max: number };
  /** False where the engine holds no model for the trait; it is listed, never predicted. */
  modelled: boolean;
  notModelledReason?: string;
  /** Why the engine withholds this trait's progeny spread and usefulness, where it does. */
  spreadUnavailable?: { code: string; reason: string };
  /**
   * True for the sample's four: their name, short name, unit and profile label are catalogue keys. False for
   * a programme's own traits, whose texts are its data and are shown exactly as written.
   */
  catalogued: boolean;
}

export const SAMPLE_TRAITS: readonly Trait[] = [
  {
    code: 'GY',
    name: 'Grain Yield',
    shortName: 'Yield',
    unit: 'kg/ha',
    profileLabel: 'Grain Yield (kg/ha)',
    directions: ['maximize'],
    ranking: 'Maximize',
    decimals: 0,
    kind: 'continuous',
    modelled: true,
    catalogued: true,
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
    kind: 'continuous',
    modelled: true,
    catalogued: true,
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
    kind: 'rating',
    scale: { min: 0, max: 9 },
    modelled: true,
    catalogued: true,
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
    kind: 'rating',
    scale: { min: 0, max: 9 },
    modelled: true,
    catalogued: true,
  },
];

/** Decimals of prioritisation scores. */
export const SCORE_DECIMALS = 4;

/** The objective of a trait with one direction; undefined where the breeder chooses. */
export function fixedObjective(trait: Trait): Direction | undefined {
  return trait.directions.length === 1 ? trait.directions[0] : undefined;
}

function rankingText(directions: readonly Direction[]): string {
  if (directions.length > 1) return 'Lower / Higher';
  return directions[0] === 'maximize' ? 'Maximize' : 'Minimize';
}

const sameDirections = (a: readonly Direction[], b: readonly Direction[]) =>
  a.length === b.length && a.every((direction, index) => direction === b[index]);

/** The sample's trait this entry describes exactly as the sample has it (same code, name, unit, directions). */
function sampleTraitFor(entry: EngineTraitEntry): Trait | undefined {
  return SAMPLE_TRAITS.find(
    (trait) =>
      trait.code === entry.code &&
      trait.name === entry.name &&
      trait.unit === entry.unit &&
      sameDirections(trait.directions, entry.directions),
  );
}

function traitOf(entry: EngineTraitEntry): Trait {
  const model = {
    decimals: entry.decimals,
    kind: entry.kind,
    ...(entry.scale ? { scale: { min: entry.scale.min, max: entry.scale.max } } : {}),
    modelled: entry.modelled,
    ...(entry.not_modelled_reason !== undefined ? { notModelledReason: entry.not_modelled_reason } : {}),
    ...(entry.spread_unavailable
      ? {
          spreadUnavailable: { code: entry.spread_unavailable.code, reason: entry.spread_unavailable.reason },
        }
      : {}),
  };
  const sample = sampleTraitFor(entry);
  // The sample's own trait keeps its translated texts; what the model holds comes from the table.
  if (sample) return { ...sample, ...model, directions: sample.directions };
  return {
    code: entry.code,
    name: entry.name,
    shortName: entry.name,
    unit: entry.unit,
    profileLabel: entry.unit === '' ? entry.name : `${entry.name} (${entry.unit})`,
    directions: [...entry.directions],
    ranking: rankingText(entry.directions),
    catalogued: false,
    ...model,
  };
}

/** The traits of an engine's table, in its order; a missing table stands for the sample's four. */
export function traitsFromTable(table: readonly EngineTraitEntry[] | null | undefined): readonly Trait[] {
  if (table === null || table === undefined) return SAMPLE_TRAITS;
  return table.map(traitOf);
}

export type TraitText = 'name' | 'shortName' | 'profileLabel' | 'unit' | 'ranking';

/**
 * A trait's text for display: the sample's through the catalogue, a programme's own exactly as written. The
 * ranking badge is the interface's own text and is always translated.
 */
export function traitLabel(t: (text: string) => string, trait: Trait, which: TraitText): string {
  if (which === 'ranking') return t(trait.ranking);
  if (!trait.catalogued) return trait[which];
  switch (which) {
    case 'name':
      return t(trait.name);
    case 'shortName':
      return t(trait.shortName);
    case 'profileLabel':
      return t(trait.profileLabel);
    case 'unit':
      return t(trait.unit);
  }
}

/** The trait with this code, if the list has it. */
export function traitByCode(traits: readonly Trait[], code: string): Trait | undefined {
  return traits.find((trait) => trait.code === code);
}

/** The traits the engine holds a model for, in the list's order. */
export function modelledTraits(traits: readonly Trait[]): readonly Trait[] {
  return traits.filter((trait) => trait.modelled);
}
