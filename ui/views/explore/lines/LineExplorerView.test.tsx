// Line Explorer over the real reference service on a fake host: load states, filtering, sorting and paging,
// selection by pointer and keyboard, pasted lists, outgoing links, and what survives leaving the view.
import { cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { LineRecord } from '@/services/reference-types';
import type { Services } from '@/services/services';
import { fakeHost } from '@/test-support/fake-host';
import {
  importedProgramme,
  lineRecord,
  servicesOver,
  withActiveProgramme,
  withReferenceData,
  withServices,
} from '@/test-support/services';
import { BREED_DESIGNER_POOL_IDS } from '../../shared/view-state-keys';
import { LineExplorerView } from './LineExplorerView';

// Role queries over a rendered table are slow in jsdom on a busy machine; this is headroom, not a speed check.
vi.setConfig({ testTimeout: 40_000 });

const line = (id: string, overrides: Partial<LineRecord> = {}) =>
  lineRecord(id, { name: id, hasPedigree: false, phenotypeObservations: 3, ...overrides });

// Sorts first by name, so its row leads the first page.
const ODD_ID = 'A IRGA 417/2#b';
// 23 lines: ODD_ID first, then GID_1 … GID_22; even-numbered GIDs lack a genotype.
const LINES: LineRecord[] = [
  line(ODD_ID, {
    knownParents: ['GID_1', 'GID_2'],
    phenotypeObservations: 12,
    estimates: [
      { trait: 'DTF', value: 97.5, unit: 'days', observationCount: 4 },
      { trait: 'GY', value: 8512.5, unit: 'kg/ha', observationCount: 4 },
      { trait: 'NO', value: 3, unit: 'x', observationCount: 4 },
    ],
  }),
  ...Array.from({ length: 22 }, (_, i) => line(`GID_${i + 1}`, { hasGenotype: (i + 1) % 2 === 1 })),
];

function renderAt(path = '/lines') {
  return render(
    withServices(
      services,
      <MemoryRouter initialEntries={[path]}>
        <LineExplorerView />
      </MemoryRouter>,
    ),
  );
}

const bodyRows = () =>
  within(screen.getByRole('region', { name: 'Lines table' }))
    .getAllByRole('row')
    .slice(1);
const footer = () => screen.getByText(/^Rows \d/);
async function search(user: ReturnType<typeof userEvent.setup>, text: string) {
  await user.click(screen.getByRole('searchbox', { name: 'Search LINE_ID' }));
  await user.paste(text);
}

let services: Services;

function setUp({ fail = false, lines = LINES } = {}) {
  const host = fakeHost();
  withActiveProgramme(host, importedProgramme());
  withReferenceData(host, lines, { data_notice: 'Simulated data, not a real programme.' });
  if (fail) {
    host.handle('reference_snapshot', () => {
      throw 'no database';
    });
  }
  services = servicesOver(host);
}

beforeEach(() => setUp());

function cleanupAndSetUp(lines: LineRecord[]) {
  cleanup();
  setUp({ lines });
}

describe('LineExplorerView', () => {
  it('announces loading, then shows the first page of ten and the match count', async () => {
    renderAt();
    expect(screen.getByRole('status')).toHaveTextContent('Loading local reference data…');
    expect(await screen.findByText('GID_9')).toBeInTheDocument();
    expect(bodyRows()).toHaveLength(10);
    expect(footer()).toHaveTextContent('Rows 1–10');
    expect(screen.getByText('23 of 23 lines')).toBeInTheDocument();
    expect(screen.queryByRole('status')).not.toBeInTheDocument();
  });

  it('shows the failure alert above a usable, empty filter bar', async () => {
    setUp({ fail: true });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    renderAt();
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Local Tandura data or services could not be loaded.',
    );
    expect(screen.getByText('0 of 0 lines')).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'No lines match “any of your filters”' })).toBeInTheDocument();
    expect(screen.getByRole('searchbox', { name: 'Search LINE_ID' })).toBeEnabled();
  });

  it('pages forward, and a filter change returns to the first page', async () => {
    const user = userEvent.setup();
    renderAt();
    await screen.findByText('GID_9');
    await user.click(screen.getByRole('button', { name: 'Next' }));
    await user.click(screen.getByRole('button', { name: 'Next' }));
    expect(footer()).toHaveTextContent('Rows 21–23');
    expect(screen.getByRole('button', { name: 'Next' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Previous' })).toBeEnabled();

    await search(user, ' gid_1');
    expect(footer()).toHaveTextContent('Rows 1–10');
    expect(screen.getByText('11 of 23 lines')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Previous' })).toBeDisabled();

    // Back to the unfiltered list after paging within it still starts on the first page.
    await user.click(screen.getByRole('button', { name: 'Clear' }));
    await user.click(screen.getByRole('button', { name: 'Next' }));
    await search(user, 'G');
    await user.click(screen.getByRole('button', { name: 'Clear' }));
    expect(footer()).toHaveTextContent('Rows 1–10');
  });

  it('shows the empty state for an unmatched search and restores every line with Clear filters', async () => {
    const user = userEvent.setup();
    renderAt();
    await screen.findByText('GID_9');
    expect(screen.getByRole('button', { name: 'Clear' })).toBeDisabled();
    await search(user, '  zzz ');
    expect(screen.getByRole('heading', { name: 'No lines match “zzz”' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Clear' })).toBeEnabled();
    await user.click(screen.getByRole('button', { name: 'Clear filters' }));
    expect(screen.getByText('23 of 23 lines')).toBeInTheDocument();
    expect(screen.getByRole('searchbox', { name: 'Search LINE_ID' })).toHaveValue('');
  });

  it('opens on the line named by select, keeps the table on its first page, and links onwards with the id encoded', async () => {
    renderAt('/lines?select=GID_22');
    const detail = await screen.findByRole('region', { name: 'Line detail' });
    expect(await within(detail).findByRole('heading', { name: 'GID_22' })).toBeInTheDocument();
    expect(footer()).toHaveTextContent('Rows 1–10');
    expect(within(detail).getByRole('link', { name: 'Use as Parent A' })).toHaveAttribute(
      'href',
      '/cross-lab?a=GID_22',
    );
  });

  it('fills the profile from a row and encodes the id in every link', async () => {
    const user = userEvent.setup();
    renderAt();
    const table = await screen.findByRole('region', { name: 'Lines table' });
    const encoded = encodeURIComponent(ODD_ID);
    expect(await within(table).findByRole('link', { name: `Use as Parent A for ${ODD_ID}` })).toHaveAttribute(
      'href',
      `/cross-lab?a=${encoded}`,
    );
    expect(within(table).getByRole('link', { name: `Use as Parent B for ${ODD_ID}` })).toHaveAttribute(
      'href',
      `/cross-lab?b=${encoded}`,
    );

    const detail = screen.getByRole('region', { name: 'Line detail' });
    expect(detail).toHaveTextContent('Select a line to see its profile.');
    await user.click(within(bodyRows()[0]).getByRole('button', { name: 'Profile' }));
    expect(bodyRows()[0]).toHaveAttribute('aria-selected', 'true');
    expect(within(detail).getByRole('link', { name: 'View Pedigree' })).toHaveAttribute(
      'href',
      `/pedigree?line=${encoded}`,
    );
    expect(within(detail).getByRole('link', { name: 'Use as Parent B' })).toHaveAttribute(
      'href',
      `/cross-lab?b=${encoded}`,
    );
    expect(detail).toHaveTextContent('GID_1 × GID_2');
    expect(detail).toHaveTextContent('Stem Rot (severity rating)3.0');
    expect(detail).toHaveTextContent('Leaf Blast (severity rating)—');
    expect(detail).toHaveTextContent('Simulated data, not a real programme.');
  });

  it('credits the profile’s data to the programme in use, named as it is, never to another', async () => {
    renderAt('/lines?select=GID_22');
    const detail = await screen.findByRole('region', { name: 'Line detail' });
    expect(
      await within(detail).findByText(
        'Delta diversity panel · Imported from delta-panel.vcf.gz. Line means from recorded observations.',
      ),
    ).toBeInTheDocument();
    expect(detail.textContent).not.toMatch(/INIA|Uruguay/);
  });

  it('keeps a selected line in the profile when the filters hide its row', async () => {
    const user = userEvent.setup();
    renderAt('/lines?select=GID_2');
    const detail = await screen.findByRole('region', { name: 'Line detail' });
    await within(detail).findByRole('heading', { name: 'GID_2' });
    await search(user, 'GID_1');
    expect(within(detail).getByRole('heading', { name: 'GID_2' })).toBeInTheDocument();
  });

  it('sorts by a clicked column, turns it around, and changes the page size', async () => {
    const user = userEvent.setup();
    renderAt();
    await screen.findByText('GID_9');
    // Natural order: GID_2 before GID_10.
    expect(bodyRows().map((row) => row.dataset.lineId)).toEqual([ODD_ID, ...range(1, 9)]);
    await user.click(screen.getByRole('button', { name: /Observations/ }));
    expect(bodyRows()[0]).toHaveAttribute('data-line-id', ODD_ID);
    expect(screen.getByRole('columnheader', { name: /Observations/ })).toHaveAttribute(
      'aria-sort',
      'descending',
    );
    await user.click(screen.getByRole('button', { name: 'LINE_ID' }));
    await user.click(screen.getByRole('button', { name: 'LINE_ID' }));
    expect(bodyRows()[0]).toHaveAttribute('data-line-id', 'GID_22');

    await user.click(screen.getByRole('combobox', { name: 'Rows per page' }));
    await user.click(await screen.findByRole('option', { name: '25' }));
    expect(bodyRows()).toHaveLength(23);
    expect(footer()).toHaveTextContent('Rows 1–23');
  });

  it('goes to a typed page number, clamped to the pages there are', async () => {
    const user = userEvent.setup();
    renderAt();
    await screen.findByText('GID_9');
    const field = screen.getByRole('textbox', { name: 'Page number' });
    await user.clear(field);
    await user.type(field, '9{Enter}');
    expect(footer()).toHaveTextContent('Rows 21–23');
  });

  it('moves the selection with the arrow keys across pages, and / goes to the search', async () => {
    const user = userEvent.setup();
    renderAt('/lines?select=GID_9');
    await screen.findByRole('heading', { name: 'GID_9' });
    screen.getByRole('group', { name: 'Lines table' }).focus();
    await user.keyboard('{ArrowDown}{ArrowDown}');
    const detail = screen.getByRole('region', { name: 'Line detail' });
    expect(within(detail).getByRole('heading', { name: 'GID_11' })).toBeInTheDocument();
    expect(footer()).toHaveTextContent('Rows 11–20');
    await user.keyboard('/');
    expect(screen.getByRole('searchbox', { name: 'Search LINE_ID' })).toHaveFocus();
  });

  it('narrows the table to a pasted list of identifiers', async () => {
    const user = userEvent.setup();
    renderAt();
    await screen.findByText('GID_9');
    await user.click(screen.getByRole('button', { name: 'Paste IDs' }));
    await user.click(screen.getByRole('textbox', { name: 'Paste IDs' }));
    await user.paste('gid_3, GID_12\nNOPE');
    expect(screen.getByText(/2 found · 1 not in the dataset/)).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Apply' }));
    expect(screen.getByText('2 of 23 lines')).toBeInTheDocument();
    expect(bodyRows().map((row) => row.dataset.lineId)).toEqual(['GID_3', 'GID_12']);

    // Removing the list can be undone, once.
    await user.click(screen.getByRole('button', { name: 'Clear pasted list' }));
    expect(screen.getByText('23 of 23 lines')).toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent('Pasted list removed.');
    await user.click(screen.getByRole('button', { name: 'Undo' }));
    expect(screen.getByText('2 of 23 lines')).toBeInTheDocument();
    expect(screen.getByText('Pasted list · 2 lines')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Undo' })).toBeNull();
  });

  it('hands the filtered rows, in the table’s order, to Breed Designer as its pool, up to the stated limit', async () => {
    const user = userEvent.setup();
    renderAt();
    await screen.findByText('GID_9');
    await user.click(screen.getByRole('button', { name: /Observations/ }));
    await search(user, 'GID_1');
    // Beyond the first page: every filtered row goes, not only those on screen.
    await user.click(screen.getByRole('button', { name: 'Use these 11 lines as Breed Designer pool' }));
    expect(services.views.get(BREED_DESIGNER_POOL_IDS)).toEqual(['GID_1', ...range(10, 19)]);

    cleanupAndSetUp(Array.from({ length: 1001 }, (_, i) => line(`GID_${i + 1}`)));
    renderAt();
    await screen.findByText('GID_9');
    expect(screen.getByText('(at most 1,000 lines)')).toBeInTheDocument();
    expect(
      screen.getByRole('button', { name: 'Use these 1,001 lines as Breed Designer pool' }),
    ).toBeDisabled();
    await search(user, 'GID_1');
    expect(screen.getByRole('button', { name: /^Use these 113 lines/ })).toBeEnabled();
  });

  it('keeps filters, sort, page and selection when the view is left and opened again', async () => {
    const user = userEvent.setup();
    const first = renderAt();
    await screen.findByText('GID_9');
    await user.click(screen.getByRole('button', { name: /Observations/ }));
    await search(user, 'GID');
    await user.click(screen.getByRole('button', { name: 'Next' }));
    await user.click(within(bodyRows()[0]).getByRole('button', { name: 'Profile' }));
    const chosen = bodyRows()[0].dataset.lineId!;
    first.unmount();

    renderAt();
    await screen.findByRole('heading', { name: chosen });
    expect(screen.getByRole('searchbox', { name: 'Search LINE_ID' })).toHaveValue('GID');
    expect(footer()).toHaveTextContent('Rows 11–20');
    expect(screen.getByRole('columnheader', { name: /Observations/ })).toHaveAttribute(
      'aria-sort',
      'descending',
    );
    const detail = screen.getByRole('region', { name: 'Line detail' });
    expect(within(detail).getByRole('heading', { name: chosen })).toBeInTheDocument();
  });
});

function range(from: number, to: number): string[] {
  return Array.from({ length: to - from + 1 }, (_, i) => `GID_${from + i}`);
}
