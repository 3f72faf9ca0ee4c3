// The Candidate Workspace over the preview's session-memory store: list states, dialogs, status, comparison, deletion.
import { act, cleanup, configure, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Candidate, CandidateInput, CandidateStore } from '@/services/candidate-types';
import type { Services } from '@/services/services';
import { previewServices, withServices } from '@/test-support/services';
import { CandidateWorkspaceView } from './CandidateWorkspaceView';
import { parseWorkspaceColumns } from './workspace-columns';
import { SAMPLE_TRAITS } from '@/programme/traits';

// The machine running these may be busy: allow slow renders without asserting anything about speed.
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 30000 });

let services: Services;
/** Puts `store` in place of the real one before the view is rendered. */
const replaceStore = (store: CandidateStore) => (services = { ...services, candidates: store });

let clock = Date.UTC(2025, 0, 1);
/** Each store change gets its own later millisecond-exact time, as on a real clock. */
function tick() {
  clock += 60_000;
  vi.setSystemTime(clock);
}

async function seed(...inputs: Partial<CandidateInput>[]): Promise<Candidate[]> {
  const created: Candidate[] = [];
  for (const [index, input] of inputs.entries()) {
    tick();
    created.push(
      await services.candidates.create({
        name: `Cross ${index + 1}`,
        parentA: 'GID_1',
        parentB: 'GID_2',
        ...input,
      }),
    );
  }
  return created;
}

function LocationProbe() {
  const location = useLocation();
  return <output aria-label="location">{location.pathname + location.search}</output>;
}

async function renderView() {
  const user = userEvent.setup();
  render(
    withServices(
      services,
      <MemoryRouter initialEntries={['/candidates']}>
        <Routes>
          <Route path="/candidates" element={<CandidateWorkspaceView />} />
          <Route path="*" element={<LocationProbe />} />
        </Routes>
      </MemoryRouter>,
    ),
  );
  await waitFor(() => expect(screen.queryByText('Loading candidates…')).toBeNull());
  return user;
}

const workspace = () => screen.getByRole('region', { name: 'Candidate workspace' });
const details = () => screen.getByRole('complementary', { name: 'Selected candidate details' });
const rowNames = () =>
  within(workspace())
    .getAllByRole('row')
    .slice(1)
    .map((row) => within(row).getAllByRole('cell')[1].textContent);

async function chooseOption(user: ReturnType<typeof userEvent.setup>, combobox: string, option: string) {
  await user.click(screen.getByRole('combobox', { name: combobox }));
  await user.click(await screen.findByRole('option', { name: option }));
}

async function rowMenu(user: ReturnType<typeof userEvent.setup>, name: string) {
  await user.click(screen.getByRole('button', { name: `Actions for ${name}` }));
  return screen.findByRole('menu');
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  services = previewServices();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('Candidate Workspace', () => {
  it('explains an empty store, offers no export of the empty list, and says the candidates live in session memory', async () => {
    const user = await renderView();
    expect(
      screen.getByText(
        'No candidates yet. Create a candidate or save a pair from Cross Lab or Breed Designer.',
      ),
    ).toBeInTheDocument();
    expect(
      screen.getByText('Browser preview · candidates are stored in session memory and reset on reload.'),
    ).toBeInTheDocument();
    expect(within(details()).getByText('Select a candidate to view its details.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'More workspace options' }));
    for (const format of ['JSON', 'CSV']) {
      expect(
        await screen.findByRole('menuitem', { name: `Export visible candidates as ${format}` }),
      ).toHaveAttribute('aria-disabled', 'true');
    }
  });

  it('filters by status and search, tells an empty match apart from an empty store, and clears filters', async () => {
    await seed(
      { name: 'Blast check', tags: ['demo', 'pilot'], reviewStatus: 'review' },
      { name: 'Yield push', parentA: 'GID_1233' },
    );
    const user = await renderView();
    expect(rowNames()).toEqual(['Yield push', 'Blast check']);
    // The tags cell puts the demo tag behind the others and counts the rest.
    const blastRow = screen.getByRole('row', { name: /Blast check/ });
    expect(within(blastRow).getByText('pilot')).toBeInTheDocument();
    expect(within(blastRow).getByText('+1')).toBeInTheDocument();
    await user.hover(within(blastRow).getByText('pilot'));
    expect(await screen.findByRole('tooltip')).toHaveTextContent('demo, pilot');
    await user.unhover(within(blastRow).getByText('pilot'));

    await chooseOption(user, 'Filter by review status', 'For Review');
    expect(rowNames()).toEqual(['Blast check']);
    await user.type(screen.getByRole('searchbox', { name: 'Search candidates' }), '1233');
    expect(screen.getByText('No candidates match the current filters.')).toBeInTheDocument();
    expect(within(details()).getByText('Select a candidate to view its details.')).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'More workspace options' }));
    await user.click(await screen.findByRole('menuitem', { name: 'Clear filters' }));
    expect(screen.getByRole('searchbox', { name: 'Search candidates' })).toHaveValue('');
    expect(rowNames()).toEqual(['Yield push', 'Blast check']);
  });

  it('shows a name conflict under the name and keeps the dialog; Cancel keeps the fields, Escape empties them', async () => {
    await seed({ name: 'Blast Check' });
    const user = await renderView();
    await user.click(screen.getByRole('button', { name: 'Create' }));
    const dialog = await screen.findByRole('dialog', { name: 'Create Candidate' });
    const save = within(dialog).getByRole('button', { name: 'Save Candidate' });
    expect(save).toBeDisabled();

    await user.type(within(dialog).getByPlaceholderText('GID_1233'), 'GID_7');
    await user.type(within(dialog).getByPlaceholderText('GID_3494'), 'GID_8');
    await user.type(within(dialog).getByRole('textbox', { name: 'Candidate name' }), 'blast check');
    const tagInput = within(dialog).getByPlaceholderText('tag');
    await user.type(tagInput, '  cold {Enter}cold{Enter}   {Enter}');
    expect(
      within(dialog)
        .getAllByRole('button', { name: /^Remove / })
        .map((b) => b.getAttribute('aria-label')),
    ).toEqual(['Remove cold']);
    expect(tagInput).toHaveValue('');
    await user.click(save);

    expect(await within(dialog).findByRole('alert')).toHaveTextContent(
      'A candidate named "blast check" already exists.',
    );
    expect(within(dialog).getByRole('textbox', { name: 'Candidate name' })).toHaveValue('blast check');
    expect(await services.candidates.count()).toBe(1);

    await user.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await user.click(screen.getByRole('button', { name: 'Create' }));
    const reopened = await screen.findByRole('dialog', { name: 'Create Candidate' });
    expect(within(reopened).getByRole('textbox', { name: 'Candidate name' })).toHaveValue('blast check');
    expect(within(reopened).getByPlaceholderText('GID_1233')).toHaveValue('GID_7');

    await user.keyboard('{Escape}');
    await user.click(screen.getByRole('button', { name: 'Create' }));
    const fresh = await screen.findByRole('dialog', { name: 'Create Candidate' });
    expect(within(fresh).getByRole('textbox', { name: 'Candidate name' })).toHaveValue('');
    expect(within(fresh).queryByRole('alert')).toBeNull();
    expect(within(fresh).queryByRole('button', { name: 'Remove cold' })).toBeNull();
  });

  it('selects a created candidate after clearing the search and the filters', async () => {
    await seed({ name: 'Older pair', reviewStatus: 'archived' });
    const user = await renderView();
    await chooseOption(user, 'Filter by review status', 'Archived');
    await user.type(screen.getByRole('searchbox', { name: 'Search candidates' }), 'older');

    await user.click(screen.getByRole('button', { name: 'Create' }));
    const dialog = await screen.findByRole('dialog', { name: 'Create Candidate' });
    await user.type(within(dialog).getByPlaceholderText('GID_1233'), ' GID_7 ');
    await user.type(within(dialog).getByPlaceholderText('GID_3494'), 'GID_8');
    await user.type(within(dialog).getByRole('textbox', { name: 'Candidate name' }), 'Fresh pair');
    await chooseOption(user, 'Status', 'For Review');
    tick();
    await user.click(within(dialog).getByRole('button', { name: 'Save Candidate' }));

    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(screen.getByRole('searchbox', { name: 'Search candidates' })).toHaveValue('');
    expect(screen.getByRole('combobox', { name: 'Filter by review status' })).toHaveTextContent('All');
    await waitFor(() => expect(rowNames()).toEqual(['Fresh pair', 'Older pair']));
    expect(within(details()).getByText('Fresh pair')).toBeInTheDocument();
    expect(within(details()).getByText('GID_7 × GID_8')).toBeInTheDocument();
    expect(
      within(details()).getByRole('button', { name: 'Change candidate review status' }),
    ).toHaveTextContent('For Review');
    const [stored] = await services.candidates.list();
    expect(stored).toMatchObject({ source: 'manual', reviewStatus: 'review', parentA: 'GID_7' });
    expect(stored.analysis).toBeUndefined();
  });

  it('re-choosing the current status still updates it, so it moves to the top under "Updated: newest"', async () => {
    await seed({ name: 'First' }, { name: 'Second' });
    const user = await renderView();
    await chooseOption(user, 'Sort candidates', 'Updated: newest');
    expect(rowNames()).toEqual(['Second', 'First']);

    tick();
    const menu = await rowMenu(user, 'First');
    const draft = within(menu).getByRole('menuitemradio', { name: 'Draft' });
    expect(draft).toHaveAttribute('aria-checked', 'true');
    await user.click(draft);

    await waitFor(() => expect(rowNames()).toEqual(['First', 'Second']));
    const updated = (await services.candidates.list()).find((c) => c.name === 'First')!;
    expect(updated.updatedAt).toBe(new Date(clock).toISOString());
    expect(updated.reviewStatus).toBe('draft');
  });

  it("edits tags in the detail, lists every change in the review history and shows the pair's research notes", async () => {
    await seed({ name: 'Tagged', tags: ['dry'] });
    await services.notes.add('GID_2', 'GID_1', 'Seen in the 2024 trial.');
    const user = await renderView();
    const panel = details();
    expect(await within(panel).findByText('Seen in the 2024 trial.')).toBeInTheDocument();

    tick();
    await user.type(within(panel).getByRole('textbox', { name: 'Add tag' }), ' wet ');
    await user.click(within(panel).getByRole('button', { name: 'Add' }));
    await waitFor(async () => expect((await services.candidates.list())[0].tags).toEqual(['dry', 'wet']));
    tick();
    await user.click(await within(panel).findByRole('button', { name: 'Remove tag dry' }));
    await waitFor(async () => expect((await services.candidates.list())[0].tags).toEqual(['wet']));
    tick();
    await user.click(within(panel).getByRole('button', { name: 'Change candidate review status' }));
    await user.click(await screen.findByRole('menuitemradio', { name: 'For Review' }));

    const history = within(panel).getByRole('region', { name: 'Review history' });
    await waitFor(() =>
      expect(
        within(history)
          .getAllByRole('listitem')
          .map((item) => item.firstChild?.textContent),
      ).toEqual([
        'Status changed from Draft to For Review',
        'Tags changed to wet',
        'Tags changed to dry, wet',
        'Candidate created as Draft',
      ]),
    );
  });

  it('ticks at most three for comparison, compares them in tick order, and frees a place when one is deleted', async () => {
    await seed(
      {
        name: 'Lab pair',
        source: 'cross-lab',
        analysis: {
          bundleVersion: 'final-v1',
          predictions: { GY: { value: 8000, units: 'kg/ha' } },
          isHistoricalPair: true,
        },
      },
      { name: 'Hand pair' },
      { name: 'Third' },
      { name: 'Fourth' },
    );
    const user = await renderView();
    const box = (name: string) => screen.getByRole('checkbox', { name: `Compare ${name}` });
    const compare = () => screen.getByRole('button', { name: /^Compare candidates/ });
    expect(compare()).toHaveTextContent('Compare candidates (0/3)');

    await user.click(box('Hand pair'));
    expect(compare()).toBeDisabled();
    await user.click(box('Lab pair'));
    await user.click(box('Third'));
    expect(box('Fourth')).toBeDisabled();
    expect(compare()).toHaveTextContent('Compare candidates (3/3)');

    // A ticked candidate that is filtered out is still compared.
    await user.type(screen.getByRole('searchbox', { name: 'Search candidates' }), 'pair');
    await user.click(compare());
    const dialog = await screen.findByRole('dialog', { name: 'Compare saved candidates' });
    const header = within(dialog)
      .getAllByRole('columnheader')
      .map((cell) => cell.textContent);
    expect(header).toEqual(['Attribute', 'Hand pair', 'Lab pair', 'Third']);
    const gy = within(dialog).getByRole('row', { name: /GY estimate/ });
    expect(
      within(gy)
        .getAllByRole('cell')
        .map((cell) => cell.textContent),
    ).toEqual(['Not saved', '8,000 kg/ha', 'Not saved']);
    await user.click(within(dialog).getByRole('button', { name: 'Back to Workspace' }));
    await user.clear(screen.getByRole('searchbox', { name: 'Search candidates' }));

    const menu = await rowMenu(user, 'Third');
    await user.click(within(menu).getByRole('menuitem', { name: 'Delete candidate' }));
    const confirm = await screen.findByRole('alertdialog', { name: 'Delete candidate?' });
    await user.click(within(confirm).getByRole('button', { name: 'Delete' }));

    await waitFor(() => expect(screen.queryByRole('checkbox', { name: 'Compare Third' })).toBeNull());
    expect(compare()).toHaveTextContent('Compare candidates (2/3)');
    expect(box('Fourth')).toBeEnabled();
  });

  it('shows the detail of a manual candidate and opens its pair in Cross Lab with encoded ids', async () => {
    await seed({ name: 'Hand pair', parentA: 'IR 64', parentB: 'A&B', notes: 'first line\nsecond line' });
    await services.notes.add('A&B', 'IR 64', 'kept in Cross Lab');
    const user = await renderView();
    const panel = details();
    // The pair's research notes from Cross Lab are shown beside the candidate's own.
    expect(await within(panel).findByText('kept in Cross Lab')).toBeInTheDocument();
    expect(within(panel).getByText('Not recorded')).toBeInTheDocument();
    expect(within(panel).getByText('No estimates saved.')).toBeInTheDocument();
    expect(within(panel).getByRole('region', { name: 'Research notes' })).toHaveTextContent(
      'first line second line',
    );
    await user.click(within(panel).getByRole('button', { name: 'Open in Cross Lab' }));
    expect(screen.getByRole('status', { name: 'location' })).toHaveTextContent(
      '/cross-lab?a=IR%2064&b=A%26B',
    );
  });

  it('keeps the notes dialog open while saving and reports a candidate that vanished meanwhile', async () => {
    const [gone] = await seed({ name: 'Short lived' });
    let release!: () => void;
    const update = services.candidates.update.bind(services.candidates);
    replaceStore({
      ...services.candidates,
      update: async (id, changes) => {
        await new Promise<void>((resolve) => (release = resolve));
        return update(id, changes);
      },
    });
    const user = await renderView();
    await user.click(within(details()).getByRole('button', { name: 'Edit Notes' }));
    const dialog = await screen.findByRole('dialog', { name: 'Edit Notes' });
    expect(within(dialog).getByText('Short lived')).toBeInTheDocument();
    await user.type(within(dialog).getByRole('textbox', { name: 'Research notes' }), 'worth a look');
    await user.click(within(dialog).getByRole('button', { name: 'Save Notes' }));

    await user.keyboard('{Escape}');
    await user.click(within(dialog).getByRole('button', { name: 'Close' }));
    expect(within(dialog).getByRole('button', { name: 'Cancel' })).toBeDisabled();
    expect(screen.getByRole('dialog', { name: 'Edit Notes' })).toBeInTheDocument();

    await services.candidates.remove(gone.id);
    await act(async () => release());
    expect(await within(dialog).findByRole('alert')).toHaveTextContent(
      'Could not save notes. This candidate no longer exists.',
    );
  });

  it('shows a failed load with Retry and keeps the last list on a failed status change', async () => {
    await seed({ name: 'Kept' });
    const list = services.candidates.list.bind(services.candidates);
    let failLoads = true;
    replaceStore({
      ...services.candidates,
      list: () => (failLoads ? Promise.reject(new Error('database is locked')) : list()),
      update: () => Promise.reject(new Error('disk full')),
    });
    const user = await renderView();
    const alert = within(workspace()).getByRole('alert');
    expect(alert).toHaveTextContent('Failed to load candidates. database is locked');

    failLoads = false;
    await user.click(within(alert).getByRole('button', { name: 'Retry' }));
    await waitFor(() => expect(rowNames()).toEqual(['Kept']));

    await user.click(within(details()).getByRole('button', { name: 'Change candidate review status' }));
    await user.click(await screen.findByRole('menuitemradio', { name: 'Reviewed' }));
    expect(await within(workspace()).findByRole('alert')).toHaveTextContent(
      'Could not update status. disk full',
    );
    expect(rowNames()).toEqual(['Kept']);
  });

  it('renders a long list in chunks that grow as its end comes into view', async () => {
    await seed(...Array.from({ length: 90 }, (_, index) => ({ name: `Pair ${index}` })));
    const observers: ((entries: { isIntersecting: boolean }[]) => void)[] = [];
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(callback: (entries: { isIntersecting: boolean }[]) => void) {
          observers.push(callback);
        }
        observe() {}
        disconnect() {}
      },
    );
    try {
      await renderView();
      expect(rowNames()).toHaveLength(40);
      act(() => observers.at(-1)!([{ isIntersecting: true }]));
      expect(rowNames()).toHaveLength(80);
      act(() => observers.at(-1)!([{ isIntersecting: true }]));
      expect(rowNames()).toHaveLength(90);
      expect(rowNames().at(-1)).toBe('Pair 0');
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('shows the chosen saved figures per candidate, sorts by a header both ways, and a toolbar order undoes it', async () => {
    const analysed = (score: number | null, gy: number) => ({
      analysis: {
        bundleVersion: 'final-v1',
        predictions: { GY: { value: gy, units: 'kg/ha' }, DTF: { value: 84.25, units: 'days' } },
        ...(score !== null && { applicationScore: score }),
        isHistoricalPair: false,
      },
    });
    await seed(
      { name: 'Low', ...analysed(0.25, 8100) },
      { name: 'Manual' },
      { name: 'High', ...analysed(0.75, 7400) },
      { name: 'Older save', ...analysed(null, 9900) },
    );
    const user = await renderView();
    const headers = () =>
      within(workspace())
        .getAllByRole('columnheader')
        .map((header) => header.textContent);
    expect(headers()).toEqual(expect.arrayContaining(['Score', 'GY']));
    const cellsOf = (name: string) =>
      within(within(workspace()).getByRole('row', { name: new RegExp(name) }))
        .getAllByRole('cell')
        .map((cell) => cell.textContent);
    expect(cellsOf('High').slice(4, 6)).toEqual(['0.7500', '7,400']);
    expect(cellsOf('Manual').slice(4, 6)).toEqual(['—', '—']);

    const sortBy = (column: string) => user.click(screen.getByRole('button', { name: `Sort by ${column}` }));
    await sortBy('Score');
    expect(rowNames()).toEqual(['High', 'Low', 'Older save', 'Manual']);
    expect(screen.getByRole('button', { name: 'Sort by Score' }).closest('th')).toHaveAttribute(
      'aria-sort',
      'descending',
    );
    await sortBy('Score');
    expect(rowNames()).toEqual(['Low', 'High', 'Older save', 'Manual']);
    await sortBy('GY');
    expect(rowNames()).toEqual(['Older save', 'Low', 'High', 'Manual']);
    expect(screen.getByRole('button', { name: 'Sort by Score' }).closest('th')).toHaveAttribute(
      'aria-sort',
      'none',
    );

    // DTF chosen in the columns menu takes its place after GY; the score can be left out.
    await user.click(screen.getByRole('button', { name: 'Columns' }));
    await user.click(await screen.findByRole('menuitemcheckbox', { name: 'DTF' }));
    await user.click(screen.getByRole('menuitemcheckbox', { name: 'Score' }));
    await user.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    expect(headers()).not.toContain('Score');
    expect(cellsOf('High').slice(4, 6)).toEqual(['7,400', '84.3']);

    await chooseOption(user, 'Sort candidates', 'Name: A–Z');
    expect(rowNames()).toEqual(['High', 'Low', 'Manual', 'Older save']);

    // The choice outlasts the page: a new one, with the same workspace, reads the list by GY and DTF.
    cleanup();
    services = { ...previewServices(), candidates: services.candidates };
    await renderView();
    expect(headers()).not.toContain('Score');
    expect(headers()).toEqual(expect.arrayContaining(['GY', 'DTF']));
  });
});

describe('kept workspace columns', () => {
  it.each([
    ['a list in another order', ['DTF', 'score'], ['score', 'DTF']],
    ['names the list does not offer, and repeats', ['GY', '<b>', 'GY', 7], ['GY']],
    ['nothing chosen', [], []],
    ['a damaged value', 'GY', ['score', 'GY']],
  ])('reads %s back as the columns the list offers, in its order', (_case, stored, expected) => {
    expect(parseWorkspaceColumns(stored, SAMPLE_TRAITS)).toEqual(expected);
  });
});
