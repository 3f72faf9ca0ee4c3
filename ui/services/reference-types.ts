// The reference dataset as the host's `reference_snapshot` command delivers it.

export interface TraitEstimate {
  trait: string;
  value: number | null;
  unit: string;
  observationCount: number;
}

export interface LineRecord {
  id: string;
  name: string;
  hasGenotype: boolean;
  hasPhenotype: boolean;
  hasPedigree: boolean;
  phenotypeObservations: number;
  knownParents: string[];
  estimates: TraitEstimate[];
  /** Its first trial's year, or the cohort its records name; null where unknown, absent when the programme
   * keeps no years. */
  year?: number | null;
}

export interface DatasetSummary {
  line_count?: number;
  genotyped_line_count?: number;
  phenotyped_line_count?: number;
  pedigree_line_count?: number;
  phenotype_observation_count?: number;
  [key: string]: unknown;
}

export interface ReferenceSnapshot {
  lines: LineRecord[];
  summary: DatasetSummary;
}

export interface LineQuery {
  search?: string;
  page: number;
  pageSize: number;
}

export interface LinePage {
  items: LineRecord[];
  total: number;
  page: number;
  pageSize: number;
}

export type PedigreeColumn = 'selected' | 'parent' | 'ancestor' | 'descendant';

export interface PedigreeNode {
  id: string;
  label: string;
  column: PedigreeColumn;
  depth: number;
  kind: 'selected' | 'normal';
  hasGenotype: boolean;
  hasPhenotype: boolean;
}

export interface PedigreeEdge {
  source: string;
  target: string;
}

export interface PedigreeDetail {
  recordedParents: string[];
  recordedDescendants: number;
  genotype: 'available' | 'none';
  phenotype: 'available' | 'none';
}

/** One recorded offspring of the centred line, with the line's other recorded parents and its own records. */
export interface PedigreeDescendant {
  id: string;
  /** The other parents of this offspring; empty when only the centred line is recorded (or it was selfed). */
  mates: string[];
  hasGenotype: boolean;
  estimates: TraitEstimate[];
}

export interface PedigreeNeighborhood {
  nodes: PedigreeNode[];
  edges: PedigreeEdge[];
  selectedId: string;
  detail: PedigreeDetail;
  /** Every recorded offspring, in the reference's order. */
  descendants: PedigreeDescendant[];
}

export interface ReferenceService {
  allLines(): Promise<LineRecord[]>;
  getLines(query: LineQuery): Promise<LinePage>;
  getLineById(id: string): Promise<LineRecord | null>;
  getDatasetSummary(): Promise<DatasetSummary>;
  getPedigreeNeighborhood(id: string): Promise<PedigreeNeighborhood>;
}
