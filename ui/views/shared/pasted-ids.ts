// A pasted list of line identifiers: split, de-duplicated, and checked against the reference lines.
import type { LineRecord } from '@/services/reference-types';

/** Identifiers from pasted text: any run of blanks, commas, semicolons or line breaks separates them. */
export function parsePastedIds(text: string): string[] {
  const seen = new Set<string>();
  const ids: string[] = [];
  for (const piece of text.split(/[\s,;]+/)) {
    const id = piece.trim().replace(/^["']|["']$/g, '');
    if (id === '' || seen.has(id.toUpperCase())) continue;
    seen.add(id.toUpperCase());
    ids.push(id);
  }
  return ids;
}

/** The pasted identifiers that name a line, as the dataset writes them, and those that name none. */
export function matchPastedIds(
  ids: readonly string[],
  lines: readonly LineRecord[],
): { found: string[]; missing: string[] } {
  const byKey = new Map<string, string>();
  for (const line of lines) if (!byKey.has(line.id.toUpperCase())) byKey.set(line.id.toUpperCase(), line.id);
  const found: string[] = [];
  const missing: string[] = [];
  for (const id of ids) {
    const known = byKey.get(id.toUpperCase());
    if (known === undefined) missing.push(id);
    else found.push(known);
  }
  return { found, missing };
}
