// Read-only access to the reference dataset, fetched from the host once per page and answered from memory.
import type { HostClient } from '@/host/host';
import type {
  LinePage,
  LineQuery,
  LineRecord,
  PedigreeColumn,
  PedigreeDescendant,
  PedigreeEdge,
  PedigreeNeighborhood,
  PedigreeNode,
  ReferenceService,
  ReferenceSnapshot,
} from './reference-types';

export const LINE_NOT_FOUND = 'Line not found in Tandura data.';

interface IndexedSnapshot {
  snapshot: ReferenceSnapshot;
  /** First record per id, so lookups agree with a scan in snapshot order. */
  byId: Map<string, LineRecord>;
  /** Lower-cased "{id} {name}" per line, made on the first search. */
  searchTexts?: string[];
}

function index(snapshot: ReferenceSnapshot): IndexedSnapshot {
  const byId = new Map<string, LineRecord>();
  for (const line of snapshot.lines) if (!byId.has(line.id)) byId.set(line.id, line);
  return { snapshot, byId };
}

/** Answers from the snapshot the host's `reference_snapshot` gives, asked for once per service. */
export function createReferenceService(host: HostClient): ReferenceService {
  const fetchSnapshot = () => host.invoke<ReferenceSnapshot>('reference_snapshot');
  let slot: Promise<IndexedSnapshot> | undefined;

  function load(): Promise<IndexedSnapshot> {
    if (!slot) {
      const pending = fetchSnapshot().then(index);
      slot = pending;
      // A failed fetch must not stick: the next caller asks the host again.
      pending.catch(() => {
        if (slot === pending) slot = undefined;
      });
    }
    return slot;
  }

  return {
    async allLines() {
      return (await load()).snapshot.lines;
    },

    async getLines(query: LineQuery): Promise<LinePage> {
      const indexed = await load();
      const lines = indexed.snapshot.lines;
      const search = (query.search ?? '').trim().toLowerCase();
      let matches = lines;
      if (search) {
        indexed.searchTexts ??= lines.map((line) => `${line.id} ${line.name}`.toLowerCase());
        const texts = indexed.searchTexts;
        matches = lines.filter((_line, position) => texts[position].includes(search));
      }
      const start = (query.page - 1) * query.pageSize;
      return {
        items: matches.slice(Math.max(0, start), Math.max(0, start + query.pageSize)),
        total: matches.length,
        page: query.page,
        pageSize: query.pageSize,
      };
    },

    async getLineById(id: string) {
      return (await load()).byId.get(id) ?? null;
    },

    async getDatasetSummary() {
      return (await load()).snapshot.summary;
    },

    async getPedigreeNeighborhood(id: string) {
      const indexed = await load();
      return pedigreeNeighborhood(indexed.snapshot.lines, indexed.byId, id);
    },
  };
}

/** One generation up and down around a line, plus its grandparents, as an acyclic graph. */
export function pedigreeNeighborhood(
  lines: readonly LineRecord[],
  byId: ReadonlyMap<string, LineRecord>,
  selectedId: string,
): PedigreeNeighborhood {
  const selected = byId.get(selectedId);
  if (!selected) throw new Error(LINE_NOT_FOUND);

  const nodes = new Map<string, PedigreeNode>();
  const edges = new Map<string, PedigreeEdge>();

  const addNode = (line: LineRecord, column: PedigreeColumn, depth: number) => {
    const existing = nodes.get(line.id);
    if (!existing) {
      nodes.set(line.id, {
        id: line.id,
        label: line.id,
        column,
        depth,
        kind: column === 'selected' ? 'selected' : 'normal',
        hasGenotype: line.hasGenotype,
        hasPhenotype: line.hasPhenotype,
      });
    } else if (column === 'parent' && existing.column === 'ancestor') {
      // A grandparent that is also a parent belongs beside the other parents.
      existing.column = 'parent';
      existing.depth = -1;
    }
  };

  const reaches = (from: string, to: string) => {
    const visited = new Set<string>([from]);
    const stack = [from];
    while (stack.length > 0) {
      const current = stack.pop()!;
      if (current === to) return true;
      for (const edge of edges.values()) {
        if (edge.source === current && !visited.has(edge.target)) {
          visited.add(edge.target);
          stack.push(edge.target);
        }
      }
    }
    return false;
  };

  const addEdge = (source: string, target: string) => {
    // Recorded pedigrees can contain loops; the drawn graph must not.
    if (source === target || reaches(target, source)) return;
    const key = `${source}|${target}`;
    if (!edges.has(key)) edges.set(key, { source, target });
  };

  addNode(selected, 'selected', 0);
  for (const parentId of selected.knownParents ?? []) {
    const parent = byId.get(parentId);
    if (!parent || parentId === selectedId) continue;
    addNode(parent, 'parent', -1);
    addEdge(parentId, selectedId);
    for (const grandparentId of parent.knownParents ?? []) {
      const grandparent = byId.get(grandparentId);
      if (!grandparent || grandparentId === parentId || grandparentId === selectedId) continue;
      addNode(grandparent, 'ancestor', -2);
      addEdge(grandparentId, parentId);
    }
  }

  let recordedDescendants = 0;
  const descendants: PedigreeDescendant[] = [];
  for (const line of lines) {
    if (line.id === selectedId || !(line.knownParents ?? []).includes(selectedId)) continue;
    recordedDescendants += 1;
    descendants.push({
      id: line.id,
      mates: [...new Set(line.knownParents.filter((parent) => parent !== selectedId))],
      hasGenotype: line.hasGenotype,
      estimates: line.estimates,
    });
    if (nodes.has(line.id)) continue;
    addNode(line, 'descendant', 1);
    addEdge(selectedId, line.id);
  }

  return {
    nodes: [...nodes.values()],
    edges: [...edges.values()],
    selectedId,
    detail: {
      recordedParents: [...(selected.knownParents ?? [])],
      recordedDescendants,
      genotype: selected.hasGenotype ? 'available' : 'none',
      phenotype: selected.hasPhenotype ? 'available' : 'none',
    },
    descendants,
  };
}
