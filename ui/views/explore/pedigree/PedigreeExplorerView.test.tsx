// Pedigree Explorer against a fake reference service and a stand-in canvas: centring, re-centring, details and links.
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter, useLocation } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { PedigreeNeighborhood, PedigreeNode } from '@/services/reference-types';
import type { PedigreeCanvasProps } from './PedigreeCanvas';
import { PedigreeExplorerView } from './PedigreeExplorerView';

vi.setConfig({ testTimeout: 20_000 });

const reference = vi.hoisted(() => ({ getPedigreeNeighborhood: vi.fn() }));
vi.mock('@/services/reference-service', () => ({ referenceService: reference }));
// The real canvas needs layout the test DOM lacks; this one draws each placed node as a button.
vi.mock('./PedigreeCanvas', () => ({
  default: ({ nodes, onOpen }: PedigreeCanvasProps) => (
    <ul aria-label="canvas">
      {nodes.map((node) => (
        <li key={node.id}>
          <button type="button" onClick={() => onOpen(node.id)}>
            {`${node.id} @${node.position.x},${node.position.y}`}
          </button>
        </li>
      ))}
    </ul>
  ),
}));

function node(id: string, column: PedigreeNode['column'], hasGenotype = false): PedigreeNode {
  const depth = { ancestor: -2, parent: -1, selected: 0, descendant: 1 }[column];
  return {
    id,
    label: id,
    column,
    depth,
    kind: column === 'selected' ? 'selected' : 'normal',
    hasGenotype,
    hasPhenotype: true,
  };
}

function neighborhood(
  selectedId: string,
  nodes: PedigreeNode[],
  recordedParents: string[],
  recordedDescendants: number,
): PedigreeNeighborhood {
  return {
    nodes: [node(selectedId, 'selected', true), ...nodes],
    edges: [],
    selectedId,
    detail: { recordedParents, recordedDescendants, genotype: 'available', phenotype: 'available' },
  };
}

const ODD = 'P 1/α';
const NEIGHBOURHOODS: Record<string, PedigreeNeighborhood> = {
  GID_1233: neighborhood(
    'GID_1233',
    [
      node(ODD, 'parent'),
      node('G1', 'ancestor'),
      node('G2', 'ancestor'),
      node('P2', 'parent'),
      node('D1', 'descendant'),
    ],
    [ODD, 'P2', 'NO_RECORD'],
    2,
  ),
  [ODD]: neighborhood(ODD, [node('G1', 'parent'), node('GID_1233', 'descendant')], ['G1'], 1),
  LONE: neighborhood('LONE', [], [], 0),
};

function LocationProbe() {
  const location = useLocation();
  return <div data-testid="location">{location.pathname + location.search}</div>;
}

function renderAt(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <PedigreeExplorerView />
      <LocationProbe />
    </MemoryRouter>,
  );
}

const details = () => screen.getByRole('region', { name: 'Selected line details' });

beforeEach(() => {
  reference.getPedigreeNeighborhood
    .mockReset()
    .mockImplementation((id: string) =>
      id in NEIGHBOURHOODS
        ? Promise.resolve(NEIGHBOURHOODS[id])
        : Promise.reject(new Error('Line not found in Tandura data.')),
    );
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('PedigreeExplorerView', () => {
  it('centres on GID_1233 without parameters, after announcing the load', async () => {
    renderAt('/pedigree');
    expect(screen.getByRole('status')).toHaveTextContent('Loading local pedigree…');
    expect(await screen.findByRole('heading', { name: 'GID_1233' })).toBeInTheDocument();
    expect(reference.getPedigreeNeighborhood).toHaveBeenCalledWith('GID_1233');
  });

  it('places the nodes by column, counts grandparents and descendants, and lists every recorded parent', async () => {
    renderAt('/pedigree?select=GID_1233');
    const canvas = await screen.findByRole('list', { name: 'canvas' });
    expect(
      within(canvas)
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual([
      'GID_1233 @408,150',
      `${ODD} @204,150`,
      'G1 @0,150',
      'G2 @0,270',
      'P2 @204,270',
      'D1 @612,150',
    ]);
    const graph = screen.getByRole('region', { name: 'Pedigree graph' });
    expect(within(graph).getByText('Ancestors').parentElement).toHaveTextContent('Ancestors 2');
    expect(within(graph).getByText('Descendants').parentElement).toHaveTextContent('Descendants 1');
    expect(screen.getByText(/^Ancestors: 2/)).toHaveClass('sr-only');
    expect(details()).toHaveTextContent(`${ODD}, P2, NO_RECORD`);
    expect(details()).toHaveTextContent('Recorded descendants2');
  });

  it('links the centred line onwards with its identifier encoded', async () => {
    renderAt(`/pedigree?line=${encodeURIComponent(ODD)}`);
    await screen.findByRole('heading', { name: ODD });
    const encoded = encodeURIComponent(ODD);
    expect(within(details()).getByRole('link', { name: 'Open Line Profile' })).toHaveAttribute(
      'href',
      `/lines?select=${encoded}`,
    );
    expect(within(details()).getByRole('link', { name: 'Use as Parent A' })).toHaveAttribute(
      'href',
      `/cross-lab?a=${encoded}`,
    );
    expect(within(details()).getByRole('link', { name: 'Use as Parent B' })).toHaveAttribute(
      'href',
      `/cross-lab?b=${encoded}`,
    );
  });

  it('re-centres on a clicked node with a new address, and ignores a click on the centred line', async () => {
    const user = userEvent.setup();
    renderAt('/pedigree?select=GID_1233');
    await screen.findByRole('heading', { name: 'GID_1233' });
    await user.click(screen.getByRole('button', { name: /^GID_1233 @/ }));
    expect(reference.getPedigreeNeighborhood).toHaveBeenCalledTimes(1);

    await user.click(screen.getByRole('button', { name: new RegExp(`^${ODD} @`) }));
    expect(await screen.findByRole('heading', { name: ODD })).toBeInTheDocument();
    expect(screen.getByTestId('location')).toHaveTextContent(`/pedigree?line=${encodeURIComponent(ODD)}`);
    expect(screen.getByRole('button', { name: 'GID_1233 @612,150' })).toBeInTheDocument();
  });

  it('searches an exact trimmed identifier on Enter and shows only the alert when it matches no line', async () => {
    const user = userEvent.setup();
    renderAt('/pedigree');
    await screen.findByRole('heading', { name: 'GID_1233' });
    await user.type(screen.getByRole('searchbox', { name: 'Search LINE_ID' }), '  LONE {Enter}');
    expect(await screen.findByRole('heading', { name: 'LONE' })).toBeInTheDocument();
    expect(details()).toHaveTextContent('Recorded parentsNone recorded');
    expect(details()).toHaveTextContent('Recorded descendants0');

    await user.type(screen.getByRole('searchbox', { name: 'Search LINE_ID' }), 'lone{Enter}');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Local Tandura data or services could not be loaded.',
    );
    expect(screen.queryByRole('region', { name: 'Pedigree graph' })).not.toBeInTheDocument();
  });
});
