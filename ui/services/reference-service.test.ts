// ReferenceService over small line tables: caching, paging and search, pedigree neighbourhoods.
import { describe, expect, it, vi } from 'vitest';
import { fakeHost } from '@/test-support/fake-host';
import { createHostClient } from '@/host/host';
import { createReferenceService } from './reference-service';
import type { LineRecord, ReferenceSnapshot } from './reference-types';

function line(id: string, knownParents: string[] = [], name = id): LineRecord {
  return {
    id,
    name,
    hasGenotype: id.startsWith('G'),
    hasPhenotype: !id.startsWith('G'),
    hasPedigree: knownParents.length > 0,
    phenotypeObservations: 0,
    knownParents,
    estimates: [],
  };
}

const snapshotOf = (lines: LineRecord[]): ReferenceSnapshot => ({
  lines,
  summary: { line_count: lines.length },
});
const serviceOver = (lines: LineRecord[]) =>
  createReferenceService(fakeHost({ reference_snapshot: () => snapshotOf(lines) }).client);

describe('the snapshot cache', () => {
  it('shares one host command between concurrent first calls and keeps the snapshot', async () => {
    const snapshot = snapshotOf([line('A'), line('B')]);
    const invoke = vi.fn(() => snapshot);
    const service = createReferenceService(fakeHost({ reference_snapshot: invoke }).client);
    const [lines, summary, byId] = await Promise.all([
      service.allLines(),
      service.getDatasetSummary(),
      service.getLineById('B'),
    ]);
    await service.getLines({ page: 1, pageSize: 5 });
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(lines).toBe(snapshot.lines);
    expect(summary).toBe(snapshot.summary);
    expect(byId).toBe(snapshot.lines[1]);
  });

  it('fails every waiting call with the host text, then asks the host again', async () => {
    const invoke = vi
      .fn()
      .mockImplementationOnce(() => {
        throw 'no such table: lines';
      })
      .mockReturnValueOnce(snapshotOf([line('A')]));
    const service = createReferenceService(fakeHost({ reference_snapshot: invoke }).client);
    const waiting = [service.allLines(), service.getLineById('A')];
    for (const call of waiting) await expect(call).rejects.toThrow('no such table: lines');
    await expect(service.getLineById('A')).resolves.toMatchObject({ id: 'A' });
    expect(invoke).toHaveBeenCalledTimes(2);
  });

  it('fails like a host failure in a browser without a host', async () => {
    await expect(createReferenceService(createHostClient(undefined)).allLines()).rejects.toMatchObject({
      name: 'HostError',
      code: 'unavailable',
    });
  });
});

describe('line lookup and paging', () => {
  const lines = [
    ...Array.from({ length: 25 }, (_v, i) => line(`IR-${String(i).padStart(2, '0')}`, [], `Line ${i}`)),
    line('X1', [], 'xIr hybrid'),
    line('Y1', [], 'plain'),
    line('ir-00', [], 'lower-case twin'),
  ];
  const service = serviceOver(lines);

  it.each([
    [
      { search: '  iR ', page: 3, pageSize: 10 },
      27,
      ['IR-20', 'IR-21', 'IR-22', 'IR-23', 'IR-24', 'X1', 'ir-00'],
    ],
    [{ search: 'HYBRID', page: 1, pageSize: 10 }, 1, ['X1']],
    [{ search: '   ', page: 3, pageSize: 12 }, 28, ['IR-24', 'X1', 'Y1', 'ir-00']],
    [{ page: 1, pageSize: 2 }, 28, ['IR-00', 'IR-01']],
    [{ search: 'ir', page: 9, pageSize: 10 }, 27, []],
    [{ search: 'nothing', page: 1, pageSize: 10 }, 0, []],
  ])('pages %j to %i matches', async (query, total, ids) => {
    const page = await service.getLines(query);
    expect(page.items.map((item) => item.id)).toEqual(ids);
    expect(page).toMatchObject({ total, page: query.page, pageSize: query.pageSize });
  });

  it('looks ids up exactly, letter case included', async () => {
    expect(await service.getLineById('ir-00')).toMatchObject({ name: 'lower-case twin' });
    expect(await service.getLineById('IR-00')).toMatchObject({ name: 'Line 0' });
    expect(await service.getLineById('Ir-00')).toBeNull();
  });
});

describe('pedigree neighbourhood', () => {
  const graph = async (lines: LineRecord[], id: string) => {
    const neighbourhood = await serviceOver(lines).getPedigreeNeighborhood(id);
    return {
      nodes: neighbourhood.nodes.map((node) => `${node.id}:${node.column}:${node.depth}:${node.kind}`),
      edges: neighbourhood.edges.map((edge) => `${edge.source}>${edge.target}`),
      detail: neighbourhood.detail,
    };
  };

  it.each([
    [
      'a parent that is also the other parent’s parent stays a parent',
      [line('S', ['A', 'B']), line('A'), line('B', ['A'])],
      ['S:selected:0:selected', 'A:parent:-1:normal', 'B:parent:-1:normal'],
      ['A>S', 'B>S', 'A>B'],
    ],
    [
      'a grandparent met first is promoted when it turns out to be a parent',
      [line('S', ['B', 'A']), line('A'), line('B', ['A', 'C']), line('C')],
      ['S:selected:0:selected', 'B:parent:-1:normal', 'A:parent:-1:normal', 'C:ancestor:-2:normal'],
      ['B>S', 'A>B', 'C>B', 'A>S'],
    ],
    [
      'parents recorded as each other’s parents get no closing edge',
      [line('S', ['A', 'B']), line('A', ['B']), line('B', ['A'])],
      ['S:selected:0:selected', 'A:parent:-1:normal', 'B:parent:-1:normal'],
      ['A>S', 'B>A', 'B>S'],
    ],
    [
      'a line among its own parents gets no self-edge and no second node',
      [line('S', ['S', 'A']), line('A', ['A'])],
      ['S:selected:0:selected', 'A:parent:-1:normal'],
      ['A>S'],
    ],
    [
      'a line that is both parent and child of the selected one appears once, as a parent',
      [line('S', ['L']), line('L', ['S']), line('D', ['S'])],
      ['S:selected:0:selected', 'L:parent:-1:normal', 'D:descendant:1:normal'],
      ['L>S', 'S>D'],
    ],
    [
      'a parent without a record has no node, nor do its edges',
      [line('S', ['ghost', 'A']), line('A', ['ghost2'])],
      ['S:selected:0:selected', 'A:parent:-1:normal'],
      ['A>S'],
    ],
  ])('%s', async (_case, lines, nodes, edges) => {
    const result = await graph(lines, 'S');
    expect(result.nodes).toEqual(nodes);
    expect(result.edges).toEqual(edges);
  });

  it('describes the selected line, counting every recorded descendant even those drawn elsewhere', async () => {
    const lines = [
      line('G1', ['ghost', 'A']),
      line('A', ['G1']),
      line('C1', ['G1']),
      line('C2', ['x', 'G1']),
      line('C3', ['y']),
    ];
    const neighbourhood = await serviceOver(lines).getPedigreeNeighborhood('G1');
    expect(neighbourhood.selectedId).toBe('G1');
    expect(neighbourhood.detail).toEqual({
      recordedParents: ['ghost', 'A'],
      recordedDescendants: 3,
      genotype: 'available',
      phenotype: 'none',
    });
    expect(neighbourhood.nodes.map((node) => [node.id, node.label, node.hasGenotype])).toEqual([
      ['G1', 'G1', true],
      ['A', 'A', false],
      ['C1', 'C1', false],
      ['C2', 'C2', false],
    ]);
    // The family lists every offspring with its other parents, the parent drawn elsewhere included.
    expect(neighbourhood.descendants.map((d) => [d.id, d.mates])).toEqual([
      ['A', []],
      ['C1', []],
      ['C2', ['x']],
    ]);
  });

  it('refuses an unknown line', async () => {
    await expect(serviceOver([line('A')]).getPedigreeNeighborhood('a')).rejects.toThrow(
      'Line not found in Tandura data.',
    );
  });
});
