// Pedigree Explorer over the real reference service on a fake host, with a stand-in canvas: centring,
// re-centring, details and links.
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter, useLocation } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { offerDownload } from '@/services/download';
import type { Services } from '@/services/services';
import { fakeHost, type FakeHost } from '@/test-support/fake-host';
import { lineRecord, servicesOver, withReferenceData, withServices } from '@/test-support/services';
import type { PedigreeCanvasProps } from './PedigreeCanvas';
import { PedigreeExplorerView } from './PedigreeExplorerView';

vi.setConfig({ testTimeout: 20_000 });

// The real canvas needs layout the test DOM lacks; this one draws each placed node as a button.
vi.mock('./PedigreeCanvas', () => ({
  default: ({ nodes, onOpen, onExpand }: PedigreeCanvasProps) => (
    <ul aria-label="canvas">
      {nodes.map((node) => (
        <li key={node.id}>
          <button type="button" onClick={() => (node.data.kind === 'more' ? onExpand() : onOpen(node.id))}>
            {node.data.kind === 'more'
              ? `+${node.data.hidden} more`
              : `${node.id} @${node.position.x},${node.position.y}`}
          </button>
        </li>
      ))}
    </ul>
  ),
}));

// The browser's download is out of reach of the test DOM; the test decides whether it fails.
vi.mock('@/services/download', () => ({ offerDownload: vi.fn() }));

const ODD = 'P 1/α';
// GID_1233: parents ODD and P2 (and an id without a record), grandparents G1 and G2 through ODD, and two
// recorded descendants, D1 and P2, the latter already drawn as a parent.
const LINES = [
  lineRecord('GID_1233', { knownParents: [ODD, 'P2', 'NO_RECORD'] }),
  lineRecord(ODD, { hasGenotype: false, knownParents: ['G1', 'G2'] }),
  lineRecord('G1', { hasGenotype: false }),
  lineRecord('G2', { hasGenotype: false }),
  lineRecord('P2', { hasGenotype: false, knownParents: ['GID_1233'] }),
  lineRecord('D1', { hasGenotype: false, knownParents: ['GID_1233'] }),
  lineRecord('LONE'),
  lineRecord('BIG'),
  ...Array.from({ length: 15 }, (_, i) => lineRecord(`K${i}`, { knownParents: ['BIG'] })),
];

let services: Services;
let host: FakeHost;

function LocationProbe() {
  const location = useLocation();
  return <div data-testid="location">{location.pathname + location.search}</div>;
}

function renderAt(path: string) {
  return render(
    withServices(
      services,
      <MemoryRouter initialEntries={[path]}>
        <PedigreeExplorerView />
        <LocationProbe />
      </MemoryRouter>,
    ),
  );
}

const details = () => screen.getByRole('region', { name: 'Selected line details' });

beforeEach(() => {
  host = fakeHost();
  withReferenceData(host, LINES);
  services = servicesOver(host);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('PedigreeExplorerView', () => {
  it('centres on GID_1233 without parameters, after announcing the load', async () => {
    renderAt('/pedigree');
    expect(screen.getByRole('status')).toHaveTextContent('Loading local pedigree…');
    expect(await screen.findByRole('heading', { name: 'GID_1233' })).toBeInTheDocument();
  });

  it('places the generations in centred rows, counts grandparents and descendants, and lists every recorded parent', async () => {
    renderAt('/pedigree?select=GID_1233');
    const canvas = await screen.findByRole('list', { name: 'canvas' });
    expect(
      within(canvas)
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(['GID_1233 @216,180', `${ODD} @144,90`, 'G1 @144,0', 'G2 @288,0', 'P2 @288,90', 'D1 @216,270']);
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
    expect(screen.getByTestId('location')).toHaveTextContent('/pedigree?select=GID_1233');

    await user.click(screen.getByRole('button', { name: new RegExp(`^${ODD} @`) }));
    expect(await screen.findByRole('heading', { name: ODD })).toBeInTheDocument();
    expect(screen.getByTestId('location')).toHaveTextContent(`/pedigree?line=${encodeURIComponent(ODD)}`);
    expect(screen.getByRole('button', { name: 'GID_1233 @216,180' })).toBeInTheDocument();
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

  it('folds a family of more than twelve behind "+3 more", which expands it', async () => {
    const user = userEvent.setup();
    renderAt('/pedigree?line=BIG');
    const canvas = await screen.findByRole('list', { name: 'canvas' });
    expect(within(canvas).getAllByRole('button')).toHaveLength(1 + 12 + 1);
    await user.click(within(canvas).getByRole('button', { name: '+3 more' }));
    const expanded = await screen.findByRole('list', { name: 'canvas' });
    expect(within(expanded).getAllByRole('button')).toHaveLength(1 + 15);
    // Fifteen wrap into rows of four: K14 is the last of three centred on the fourth row.
    expect(within(expanded).getByRole('button', { name: 'K14 @360,234' })).toBeInTheDocument();
  });

  it('lists the whole family beside the graph with each offspring’s other parents, re-centring on a click', async () => {
    const user = userEvent.setup();
    renderAt('/pedigree?line=GID_1233');
    const list = await screen.findByRole('table', { name: 'Descendants and their other parents' });
    const rows = within(list)
      .getAllByRole('row')
      .slice(1)
      .map((row) => [...row.querySelectorAll('td')].slice(0, 2).map((cell) => cell.textContent));
    // Sorted by grain yield, neither has a record, so by id; P2 is listed though it is drawn as a parent.
    expect(rows).toEqual([
      ['D1', 'None recorded'],
      ['P2', 'None recorded'],
    ]);
    await user.click(within(list).getByRole('button', { name: 'D1' }));
    expect(await screen.findByRole('heading', { name: 'D1' })).toBeInTheDocument();
  });

  it('writes the picture to the file chosen in the save dialog, never to a download', async () => {
    const user = userEvent.setup();
    vi.mocked(offerDownload).mockClear();
    host.handle('dialog_save', () => ({ token: 't-1', path: '/home/u/LONE.svg', name: 'LONE.svg' }));
    host.handle('dialog_write_text', () => ({ path: '/home/u/LONE.svg', bytes: 1 }));
    renderAt('/pedigree?line=LONE');
    await screen.findByRole('heading', { name: 'LONE' });
    await user.click(screen.getByRole('button', { name: 'Export view' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Export as SVG' }));

    expect(await screen.findByText('Exported to /home/u/LONE.svg')).toBeInTheDocument();
    const [asked, written] = host.calls.filter(({ command }) => command.startsWith('dialog_'));
    expect(asked.args).toMatchObject({
      suggestedName: 'pedigree-LONE.svg',
      filters: [{ name: 'SVG image', extensions: ['svg'] }],
    });
    expect(written.command).toBe('dialog_write_text');
    expect(written.args.token).toBe('t-1');
    expect(String(written.args.text)).toMatch(/^<svg xmlns="http:\/\/www.w3.org\/2000\/svg".*LONE.*<\/svg>$/);
    expect(offerDownload).not.toHaveBeenCalled();
  });

  it('says when the picture could not be saved, and clears the alert once an export succeeds', async () => {
    const user = userEvent.setup();
    // Serve mode: no dialog, so the picture is a download.
    host.handle('dialog_save', () => Promise.reject({ code: 'unavailable', message: 'no dialog' }));
    vi.mocked(offerDownload).mockImplementationOnce(() => {
      throw new Error('no room for the file');
    });
    renderAt('/pedigree?line=LONE');
    await screen.findByRole('heading', { name: 'LONE' });
    const exportAs = async (kind: string) => {
      await user.click(screen.getByRole('button', { name: 'Export view' }));
      await user.click(await screen.findByRole('menuitem', { name: `Export as ${kind}` }));
    };

    await exportAs('SVG');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'The pedigree picture could not be saved. Try again.',
    );

    await exportAs('SVG');
    await vi.waitFor(() =>
      expect(offerDownload).toHaveBeenLastCalledWith(expect.any(Blob), 'pedigree-LONE.svg'),
    );
    await vi.waitFor(() => expect(screen.queryByRole('alert')).not.toBeInTheDocument());
  });

  it('comes back to the line last shown, and lists the lines seen before it', async () => {
    const user = userEvent.setup();
    const first = renderAt('/pedigree?line=LONE');
    await screen.findByRole('heading', { name: 'LONE' });
    await user.type(screen.getByRole('searchbox', { name: 'Search LINE_ID' }), 'BIG{Enter}');
    await screen.findByRole('heading', { name: 'BIG' });
    first.unmount();

    renderAt('/pedigree');
    expect(await screen.findByRole('heading', { name: 'BIG' })).toBeInTheDocument();
    await user.click(within(details()).getByRole('button', { name: 'LONE' }));
    expect(await screen.findByRole('heading', { name: 'LONE' })).toBeInTheDocument();
    expect(screen.getByTestId('location')).toHaveTextContent('/pedigree?line=LONE');
  });
});
