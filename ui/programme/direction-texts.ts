// The words a breeder picks a trait's ranking direction with, where the trait may be ranked either way: the
// sample's flowering time in its own words, any other trait as lower or higher being better.
import type { Trait } from './traits';

export interface DirectionTexts {
  /** The chooser's label, a catalogue key; `{trait}` is the code. */
  label: string;
  minimize: string;
  maximize: string;
  /** Said when the trait is weighted and no direction is chosen; `{trait}` is the code. */
  missing: string;
}

const FLOWERING: DirectionTexts = {
  label: 'DTF priority',
  minimize: 'Earlier flowering',
  maximize: 'Later flowering',
  missing: 'Select a flowering time priority: earlier or later flowering.',
};

const EITHER_WAY: DirectionTexts = {
  label: '{trait} priority',
  minimize: 'Lower is better',
  maximize: 'Higher is better',
  missing: 'Select a ranking direction for {trait}: lower or higher is better.',
};

export function directionTexts(trait: Trait): DirectionTexts {
  return trait.catalogued && trait.code === 'DTF' ? FLOWERING : EITHER_WAY;
}
