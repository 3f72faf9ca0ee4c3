// Pure rules of Cross Lab: resolving slot texts to lines, the conflict and genotype-gap conditions, suggestions.
import type { LineRecord } from '@/services/reference-types';

export type Slot = 'A' | 'B';
export type GenotypeGap = 'none' | 'A' | 'B' | 'both';

/** Upper-cased id → first line with it, so resolving a keystroke is one lookup, not a scan. */
export type LineIndex = ReadonlyMap<string, LineRecord>;

export function indexLines(lines: readonly LineRecord[]): LineIndex {
  const index = new Map<string, LineRecord>();
  for (const line of lines) {
    const key = line.id.toUpperCase();
    if (!index.has(key)) index.set(key, line);
  }
  return index;
}

export function resolveLine(text: string, index: LineIndex): LineRecord | undefined {
  const key = text.trim().toUpperCase();
  return key === '' ? undefined : index.get(key);
}

/** A text comparison: it holds even when neither text names a line. */
export function sameLineConflict(textA: string, textB: string): boolean {
  const a = textA.trim().toUpperCase();
  return a !== '' && a === textB.trim().toUpperCase();
}

export function genotypeGap(lineA: LineRecord | undefined, lineB: LineRecord | undefined): GenotypeGap {
  const gapA = lineA !== undefined && !lineA.hasGenotype;
  const gapB = lineB !== undefined && !lineB.hasGenotype;
  if (gapA && gapB) return 'both';
  if (gapA) return 'A';
  if (gapB) return 'B';
  return 'none';
}

export const GENOTYPE_GAP_TEXT: Record<Exclude<GenotypeGap, 'none'>, string> = {
  A: 'No genotype data available for Parent A. Trait estimation is unavailable until genotypes are recorded.',
  B: 'No genotype data available for Parent B. Trait estimation is unavailable until genotypes are recorded.',
  both: 'No genotype data available for either parent. Trait estimation is unavailable until genotypes are recorded.',
};

/**
 * Lines the model can analyse first, then the other genotyped lines, then the rest, each group in dataset
 * order; without the engine's word, genotyped lines lead.
 */
export function readyFirst(
  lines: readonly LineRecord[],
  modelReady: ReadonlySet<string> | undefined,
): LineRecord[] {
  const rank = (line: LineRecord) => (!line.hasGenotype ? 2 : modelReady && !modelReady.has(line.id) ? 1 : 0);
  const groups: LineRecord[][] = [[], [], []];
  for (const line of lines) groups[rank(line)].push(line);
  return groups.flat();
}

export const SUGGESTION_LIMIT = 8;

/** The first matches in dataset order; stops scanning as soon as the list is full. */
export function suggestLines(lines: readonly LineRecord[], text: string): LineRecord[] {
  const needle = text.trim().toLowerCase();
  const found: LineRecord[] = [];
  for (const line of lines) {
    if (needle === '' || line.id.toLowerCase().includes(needle)) {
      found.push(line);
      if (found.length === SUGGESTION_LIMIT) break;
    }
  }
  return found;
}

/** The English words of a suggestion's availability summary, translated one by one by the caller. */
export function availabilityWords(line: LineRecord): string[] {
  const words: string[] = [];
  if (line.hasGenotype) words.push('Genotype');
  if (line.hasPhenotype) words.push('Phenotype');
  if (line.hasPedigree) words.push('Pedigree');
  return words.length > 0 ? words : ['No data'];
}
