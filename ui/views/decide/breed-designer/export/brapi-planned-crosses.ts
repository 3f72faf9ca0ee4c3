// The crosses as BrAPI v2 planned crosses: the body a BrAPI server takes on POST /plannedcrosses, an array of
// new planned crosses, each still to be made (status TODO), the female as parent 1.
import { SCORE_DECIMALS } from '@/programme/traits';
import type { ExportCross, ExportSettings } from './export-settings';

interface CrossParent {
  germplasmDbId: string;
  germplasmName: string;
  parentType: 'FEMALE' | 'MALE';
}

export interface PlannedCrossNewRequest {
  crossingProjectDbId: string;
  crossingProjectName: string;
  plannedCrossName: string;
  crossType: 'BIPARENTAL';
  status: 'TODO';
  parent1: CrossParent;
  parent2: CrossParent;
  additionalInfo: Record<string, string>;
}

/**
 * The crossing project's id, from its name: BrAPI leaves ids to the server, and a server that keeps its own
 * maps this one; lower case, letters, digits and dashes.
 */
export function crossingProjectId(name: string): string {
  const slug = name
    .normalize('NFKD')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return 'tandura-' + (slug || 'plan');
}

export function plannedCrosses(
  crosses: readonly ExportCross[],
  settings: ExportSettings,
  names: ReadonlyMap<string, string>,
): PlannedCrossNewRequest[] {
  const parent = (id: string, parentType: CrossParent['parentType']): CrossParent => ({
    germplasmDbId: id,
    germplasmName: names.get(id) || id,
    parentType,
  });
  const projectId = crossingProjectId(settings.name);
  // BrAPI's additional information holds text only.
  const shared: Record<string, string> = {
    programme: settings.programme,
    model: settings.model,
    criterion: settings.criterion,
  };
  return crosses.map((cross) => {
    const score = cross.analysis.applicationScore;
    return {
      crossingProjectDbId: projectId,
      crossingProjectName: settings.name,
      plannedCrossName: `${settings.name} ${cross.id}`,
      crossType: 'BIPARENTAL',
      status: 'TODO',
      parent1: parent(cross.female, 'FEMALE'),
      parent2: parent(cross.male, 'MALE'),
      additionalInfo: {
        ...shared,
        ...(typeof score === 'number' && { score: score.toFixed(SCORE_DECIMALS) }),
      },
    };
  });
}

export function plannedCrossesJson(
  crosses: readonly ExportCross[],
  settings: ExportSettings,
  names: ReadonlyMap<string, string>,
): string {
  return JSON.stringify(plannedCrosses(crosses, settings, names), null, 2) + '\n';
}
