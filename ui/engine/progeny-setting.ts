// The programme's kind of progeny, as the model's metadata carries it (`progeny`; absent: recombinant inbred
// lines selected at F∞), and the words the interface says it in.
import type { EngineMetadata } from './types';

export type ProgenyType = 'ril' | 'dh';
export type SelectionGeneration = '2' | '4' | '6' | 'inf';

export interface ProgenySetting {
  type: ProgenyType;
  /** The selfing generation whose plants are selected; always 'inf' for doubled haploids. */
  generation: SelectionGeneration;
}

export const DEFAULT_PROGENY: ProgenySetting = { type: 'ril', generation: 'inf' };
export const SELECTION_GENERATIONS: readonly SelectionGeneration[] = ['2', '4', '6', 'inf'];

function isGeneration(value: unknown): value is SelectionGeneration {
  return SELECTION_GENERATIONS.includes(value as SelectionGeneration);
}

/** The metadata's setting; anything the engine would not have loaded reads as the default. */
export function progenySetting(metadata: EngineMetadata): ProgenySetting {
  const progeny = metadata.progeny as { type?: unknown; generation?: unknown } | undefined;
  if (!progeny || typeof progeny !== 'object') return DEFAULT_PROGENY;
  if (progeny.type === 'dh') return { type: 'dh', generation: 'inf' };
  if (progeny.type === 'ril' && isGeneration(progeny.generation))
    return { type: 'ril', generation: progeny.generation };
  return DEFAULT_PROGENY;
}

/** The text and its placeholders that name a setting. */
export function progenyText(setting: ProgenySetting): { text: string; params?: Record<string, string> } {
  if (setting.type === 'dh') return { text: 'Doubled haploids of the F1' };
  if (setting.generation === 'inf') return { text: 'Recombinant inbred lines, selected at F∞' };
  return {
    text: 'Recombinant inbred lines, plants selected at F{generation}',
    params: { generation: setting.generation },
  };
}
