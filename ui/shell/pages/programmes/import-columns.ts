// The breeder's reading of the listed columns: the roles each file's columns may take, the choices that become the
// import's column options, and the trait definitions changed in the dialog that become its traits file.
import type {
  ColumnChoices,
  ColumnListing,
  ImportFileRole,
  ListedColumn,
  ListedTrait,
  TraitDefinition,
} from '@/services/programme-service';

/** `skip` leaves a column out; `trait` reads it as a trait (under its code). */
export type ColumnRole = string;

export const ROLE_OPTIONS: Record<ImportFileRole, readonly { value: ColumnRole; label: string }[]> = {
  phenotypes: [
    { value: 'id', label: 'Line id' },
    { value: 'trial', label: 'Trial' },
    { value: 'year', label: 'Year' },
    { value: 'n', label: 'Plots per row (n)' },
    { value: 'trait', label: 'Trait' },
    { value: 'skip', label: 'Not used' },
  ],
  pedigree: [
    { value: 'id', label: 'Line id' },
    { value: 'parent_a', label: 'Parent A' },
    { value: 'parent_b', label: 'Parent B' },
    { value: 'year', label: 'Year or cohort' },
    { value: 'skip', label: 'Not used' },
  ],
  map: [
    { value: 'marker', label: 'Marker' },
    { value: 'chromosome', label: 'Chromosome' },
    { value: 'cm', label: 'Position (cM)' },
    { value: 'bp', label: 'Position (bp)' },
    { value: 'skip', label: 'Not used' },
  ],
  genotypes: [],
};

/** Roles the listing gives that the breeder does not choose: shown as they are. */
export const FIXED_ROLE_LABELS: Record<string, string> = {
  trait_name: 'Trait name (long layout)',
  value: 'Trait value (long layout)',
};

/** What a column's select shows for the role the import gave it. */
export function listedRole(column: ListedColumn): ColumnRole {
  return ['ignored', 'design', 'skipped'].includes(column.role) ? 'skip' : column.role;
}

const TRAIT_CODE = /^[A-Za-z][A-Za-z0-9_]{0,15}$/;

export function isTraitCode(code: string): boolean {
  return TRAIT_CODE.test(code);
}

/** A trait code made from a column's name: "Plant height (cm)" is PLANT_HEIGHT_CM. */
export function suggestedCode(column: string): string {
  const letters = column
    .replace(/[^A-Za-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '')
    .toUpperCase();
  const code = /^[A-Z]/.test(letters) ? letters : `T_${letters}`;
  return code.slice(0, 16).replace(/_+$/, '');
}

/** What the breeder changed: per column a role, per trait column a code, per trait (its column, or its code in a long layout) its definition. */
export interface ColumnDraft {
  roles: Record<string, ColumnRole>;
  codes: Record<string, string>;
  traits: Record<string, Partial<TraitDefinition>>;
}

export const EMPTY_DRAFT: ColumnDraft = { roles: {}, codes: {}, traits: {} };

/** The code a column read as a trait has when the breeder gave it none: its name, or one made from it. */
function defaultCode(column: string): string {
  return isTraitCode(column) ? column : suggestedCode(column);
}

/** The code a trait column is imported under. */
export function codeOf(column: string, listedCode: string | undefined, draft: ColumnDraft): string {
  return draft.codes[column] ?? listedCode ?? defaultCode(column);
}

/**
 * The column options for the import. The listing is asked with the roles alone (`withCodes` false), so typing a
 * code does not read the files again; the import gets the codes too.
 */
export function columnChoices(draft: ColumnDraft, withCodes = true): ColumnChoices {
  const choices: ColumnChoices = {};
  for (const [column, role] of Object.entries(draft.roles)) {
    choices[column] =
      role === 'trait' ? (withCodes ? codeOf(column, undefined, draft) : defaultCode(column)) : role;
  }
  if (withCodes) {
    for (const [column, code] of Object.entries(draft.codes)) {
      if (draft.roles[column] === undefined) choices[column] = code;
    }
  }
  return choices;
}

export const traitKey = (trait: ListedTrait) => trait.column ?? trait.code;

/** A listed trait with the breeder's changes. */
export function draftedTrait(trait: ListedTrait, draft: ColumnDraft): ListedTrait {
  const code = trait.column === null ? trait.code : codeOf(trait.column, trait.code, draft);
  return { ...trait, ...draft.traits[traitKey(trait)], code };
}

/** The definitions the breeder changed, for the traits file; untouched traits keep what the import infers. */
export function changedTraits(listing: ColumnListing | undefined, draft: ColumnDraft): TraitDefinition[] {
  return (listing?.traits ?? [])
    .filter((trait) => draft.traits[traitKey(trait)] !== undefined)
    .map((trait) => {
      const { code, name, unit, decimals, directions, kind, min, max } = draftedTrait(trait, draft);
      return {
        code,
        name,
        unit,
        decimals,
        directions,
        kind,
        min: kind === 'rating' ? min : null,
        max: kind === 'rating' ? max : null,
      };
    });
}

/** Why the drafted traits cannot be imported as they are: catalogue keys with their values. */
export function draftProblems(
  listing: ColumnListing | undefined,
  draft: ColumnDraft,
): { text: string; values: Record<string, string> }[] {
  const problems: { text: string; values: Record<string, string> }[] = [];
  const seen = new Set<string>();
  for (const listed of listing?.traits ?? []) {
    const trait = draftedTrait(listed, draft);
    if (!isTraitCode(trait.code)) {
      problems.push({
        text: '“{code}” is no trait code: 1 to 16 letters, digits or _, starting with a letter.',
        values: { code: trait.code },
      });
    } else if (seen.has(trait.code.toLowerCase())) {
      problems.push({ text: 'Two traits have the code {code}.', values: { code: trait.code } });
    }
    seen.add(trait.code.toLowerCase());
    if (!Number.isInteger(trait.decimals) || trait.decimals < 0 || trait.decimals > 6) {
      problems.push({
        text: 'Decimals of {code} must be a whole number from 0 to 6.',
        values: { code: trait.code },
      });
    }
    if (
      trait.kind === 'rating' &&
      !(typeof trait.min === 'number' && typeof trait.max === 'number' && trait.min < trait.max)
    ) {
      problems.push({
        text: 'The rating scale of {code} needs a lowest value below its highest.',
        values: { code: trait.code },
      });
    }
  }
  return problems;
}
