// The Programmes card and its import dialog over the real programme service on a fake host: the list, switching,
// removal with confirmation, and an import from the chosen files through progress and report to its use.
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '@/i18n/language';
import { createProgrammeService, IMPORT_PROGRESS_EVENT, type Programme } from '@/services/programme-service';
import { fakeHost, type FakeHost } from '@/test-support/fake-host';
import { NO_FILE_DIALOG } from './ImportProgrammeDialog';
import { ProgrammesCard } from './ProgrammesCard';

vi.setConfig({ testTimeout: 20_000 });

const SAMPLE: Programme = {
  id: 'sample',
  name: 'Sample programme (simulated)',
  active: true,
  builtin: true,
  simulated: true,
  created: null,
  counts: { lines: 12000, genotyped_lines: 3000, phenotyped_lines: 9000 },
  validation: null,
  sources: [],
  bundle: null,
};
const IMPORTED: Programme = {
  id: 'trial-2026-a1b2c3',
  name: 'Trial 2026',
  active: false,
  builtin: false,
  simulated: false,
  created: '2026-12-15T08:30:00Z',
  counts: { lines: 300, genotyped_lines: 200, phenotyped_lines: 291, markers: 1032 },
  validation: { GY: { records: 281, cross_validated_spearman: 0.57 } },
  sources: [],
  bundle: '/home/u/.local/share/tandura/programmes/trial-2026-a1b2c3/bundle',
};

const REPORT = {
  counts: { lines: 300, pedigree_links: 505, founders: 53, markers: { read: 2000, kept: 1032 } },
  warnings: [
    {
      code: 'marker_removed',
      summary: 'markers removed by the filters',
      count: 968,
      examples: [
        { message: 'minor allele frequency 0.01', file: 'genotypes.vcf.gz', line: 20, value: 'S1_278731' },
      ],
    },
  ],
  validation: {
    GY: { records: 281, heritability: 0.45, cross_validated_spearman: 0.57, forward_r: 0.02 },
  },
};

const GY_TRAIT = {
  code: 'GY',
  column: 'GY',
  name: 'Grain Yield',
  unit: 'kg/ha',
  decimals: 0,
  directions: 'higher',
  kind: 'continuous',
  min: null,
  max: null,
  defined_by: 'known',
  possible_rating: false,
  records: 1072,
  lines: 281,
};

/** The tool's listing of a phenotype file whose id column is `accession`, with the column roles asked for applied. */
function listingOf(columns: Record<string, string>) {
  const asId = columns.accession === 'id';
  const height = columns.Height;
  return {
    files: [
      {
        role: 'phenotypes',
        file: 'phenotypes.csv',
        layout: 'wide',
        columns: [
          { name: 'accession', role: asId ? 'id' : 'ignored' },
          { name: 'trial', role: 'trial' },
          { name: 'year', role: 'year' },
          { name: 'GY', role: 'trait', trait: 'GY' },
          height && height !== 'skip'
            ? { name: 'Height', role: 'trait', trait: height }
            : { name: 'Height', role: height === 'skip' ? 'skipped' : 'ignored' },
        ],
      },
    ],
    traits: [
      GY_TRAIT,
      ...(height && height !== 'skip'
        ? [
            {
              ...GY_TRAIT,
              code: height,
              column: 'Height',
              name: height,
              unit: '',
              directions: 'higher-or-lower',
              defined_by: 'inferred',
              possible_rating: true,
            },
          ]
        : []),
    ],
    errors: asId
      ? []
      : [
          {
            code: 'missing_column',
            file: 'phenotypes.csv',
            message: 'the required column "line_id" is missing',
          },
        ],
  };
}

let host: FakeHost;
let programmes: Programme[];
let onSwitched: ReturnType<typeof vi.fn<() => void>>;
let progressChannel: string | undefined;

function renderCard() {
  return render(
    <LanguageProvider>
      <ProgrammesCard programmes={createProgrammeService(host.client)} onSwitched={onSwitched} />
    </LanguageProvider>,
  );
}

const row = (id: string) => document.querySelector(`[data-programme="${id}"]`) as HTMLElement;
const callsOf = (command: string) => host.calls.filter((call) => call.command === command);
const emitProgress = (payload: object) =>
  act(() => host.emit(progressChannel as string, { event: IMPORT_PROGRESS_EVENT, payload }));

beforeEach(() => {
  programmes = [SAMPLE, IMPORTED];
  onSwitched = vi.fn<() => void>();
  progressChannel = undefined;
  host = fakeHost({
    programme_list: () => programmes.map((programme) => ({ ...programme })),
    programme_activate: (args) => {
      programmes = programmes.map((programme) => ({ ...programme, active: programme.id === args.id }));
      return args.id;
    },
    programme_remove: (args) => {
      programmes = programmes.filter((programme) => programme.id !== args.id);
      return null;
    },
    'plugin:event|listen': (args) => {
      progressChannel = args.handler as string;
      return 7;
    },
    'plugin:event|unlisten': () => null,
    programme_import_columns: (args) => listingOf((args.columns ?? {}) as Record<string, string>),
  });
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('ProgrammesCard', () => {
  it('lists each programme with its counts, date and validation, and marks the one in use', async () => {
    renderCard();
    expect(await screen.findByText('Trial 2026')).toBeInTheDocument();
    const sample = row('sample');
    expect(within(sample).getByText('In use')).toBeInTheDocument();
    expect(within(sample).getByText('Built in')).toBeInTheDocument();
    expect(within(sample).queryByRole('button')).toBeNull();

    const imported = row(IMPORTED.id);
    expect(
      within(imported).getByText('300 lines · 200 genotyped · 291 phenotyped · 1,032 markers'),
    ).toBeInTheDocument();
    // The day in the interface language's form, never the browser's numeric date and time.
    expect(within(imported).getByText(/^Imported Dec 1[456], 2026$/)).toBeInTheDocument();
    expect(
      within(imported).getByText('Validation (cross-validated rank correlation): GY 0.57'),
    ).toBeInTheDocument();
    expect(within(imported).getByRole('button', { name: 'Use Trial 2026' })).toBeEnabled();
  });

  it('switches only once the host has switched, and shows why a switch failed', async () => {
    const user = userEvent.setup();
    host.handle('programme_activate', () => {
      throw "cannot switch programmes: the programme's model cannot be used: bad manifest";
    });
    renderCard();
    await user.click(await screen.findByRole('button', { name: 'Use Trial 2026' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('bad manifest');
    expect(onSwitched).not.toHaveBeenCalled();

    host.handle('programme_activate', (args) => args.id);
    await user.click(screen.getByRole('button', { name: 'Use Trial 2026' }));
    await vi.waitFor(() => expect(onSwitched).toHaveBeenCalledTimes(1));
    expect(callsOf('programme_activate').at(-1)?.args).toEqual({ id: IMPORTED.id });
  });

  it('removes a programme only after the confirmation, and the list follows', async () => {
    const user = userEvent.setup();
    renderCard();
    await user.click(await screen.findByRole('button', { name: 'Remove Trial 2026' }));
    const confirm = await screen.findByRole('dialog', { name: 'Remove this programme?' });
    await user.click(within(confirm).getByRole('button', { name: 'Cancel' }));
    expect(callsOf('programme_remove')).toEqual([]);

    await user.click(screen.getByRole('button', { name: 'Remove Trial 2026' }));
    await user.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Remove' }));
    await vi.waitFor(() => expect(row(IMPORTED.id)).toBeNull());
    expect(callsOf('programme_remove')).toEqual([{ command: 'programme_remove', args: { id: IMPORTED.id } }]);
  });
});

describe('the import dialog', () => {
  async function openDialog(user: ReturnType<typeof userEvent.setup>) {
    renderCard();
    await user.click(await screen.findByRole('button', { name: 'Import programme…' }));
    const dialog = await screen.findByRole('dialog', { name: 'Import programme' });
    await vi.waitFor(() => expect(progressChannel).toBeDefined());
    return dialog;
  }

  it('imports the chosen files through their tokens, shows each stage, and uses the new programme', async () => {
    const user = userEvent.setup();
    host.handle('programme_pick_files', (args) => ({
      token: `token-${String(args.role)}`,
      path: `/home/u/data/${String(args.role)}.csv`,
      name: `${String(args.role)}.csv`,
    }));
    // The first progress line may come before the start's answer: it must not be lost.
    host.handle('programme_import_start', () => {
      host.emit(progressChannel as string, {
        event: IMPORT_PROGRESS_EVENT,
        payload: { import_id: 'import-1', stage: 'read_pedigree', done: 0, total: 300 },
      });
      return 'import-1';
    });
    host.handle('programme_import_cancel', () => null);
    const dialog = await openDialog(user);

    await user.type(within(dialog).getByLabelText('Programme name'), 'Trial 2026');
    for (const label of ['Pedigree (CSV, optional)', 'Phenotypes (CSV)', 'Genotypes (VCF or HapMap)']) {
      await user.click(within(dialog).getByRole('button', { name: `Choose ${label}` }));
    }
    expect(within(dialog).getByLabelText('Genotypes (VCF or HapMap)')).toHaveValue(
      '/home/u/data/genotypes.csv',
    );
    // A path typed instead of chosen goes as a path, for the host to check against its import folder.
    await user.type(within(dialog).getByLabelText('Genetic map (CSV, optional)'), '/srv/import/map.csv');
    // The programme's lines are plants selected at F4: the model's progeny spread is theirs.
    await user.click(within(dialog).getByRole('combobox', { name: 'Progeny the breeder selects among' }));
    await user.click(
      await screen.findByRole('option', { name: 'Recombinant inbred lines, plants selected at F4' }),
    );
    await user.click(within(dialog).getByRole('button', { name: 'Start import' }));

    await vi.waitFor(() => expect(callsOf('programme_import_start')).toHaveLength(1));
    expect(callsOf('programme_import_start')[0].args).toEqual({
      name: 'Trial 2026',
      pedigree: { token: 'token-pedigree' },
      phenotypes: { token: 'token-phenotypes' },
      genotypes: { token: 'token-genotypes' },
      map: '/srv/import/map.csv',
      columns: null,
      traits: null,
      progeny: { type: 'ril', generation: '4' },
    });
    expect(await within(dialog).findByRole('progressbar', { name: 'Reading the pedigree' })).toHaveAttribute(
      'aria-valuenow',
      '0',
    );

    // Another import's events are not this dialog's.
    await emitProgress({ import_id: 'import-0', stage: 'train', done: 1, total: 2 });
    await emitProgress({ import_id: 'import-1', stage: 'read_genotypes', done: 50, total: 200 });
    const reading = within(dialog).getByRole('progressbar', { name: 'Reading the genotypes' });
    expect(reading).toHaveAttribute('aria-valuenow', '25');
    const pedigreeRow = dialog.querySelector('[data-stage="read_pedigree"]') as HTMLElement;
    expect(pedigreeRow).toHaveTextContent('Done');
    expect(dialog.querySelector('[data-stage="train"]')).not.toHaveTextContent('Done');
    // Cancelling stays possible while it runs; closing does not.
    expect(within(dialog).getByRole('button', { name: 'Cancel import' })).toBeEnabled();
    await user.keyboard('{Escape}');
    expect(screen.getByRole('dialog', { name: 'Import programme' })).toBeInTheDocument();

    await emitProgress({ import_id: 'import-1', outcome: 'done', programme_id: IMPORTED.id, report: REPORT });
    const report = within(dialog).getByRole('region', { name: 'Import report' });
    expect(within(report).getByText('Markers kept').nextSibling).toHaveTextContent('1,032');
    await user.click(within(report).getByText('markers removed by the filters (968)'));
    expect(
      within(report).getByText('genotypes.vcf.gz, line 20: minor allele frequency 0.01 · S1_278731'),
    ).toBeVisible();
    expect(within(report).getByRole('row', { name: /GY/ })).toHaveTextContent('GY2810.450.570.02');

    await user.click(within(dialog).getByRole('button', { name: 'Use this programme' }));
    await vi.waitFor(() => expect(onSwitched).toHaveBeenCalledTimes(1));
    expect(callsOf('programme_activate').at(-1)?.args).toEqual({ id: IMPORTED.id });
  });

  it('cancels a running import, and after a failure shows the reason and goes back to the files', async () => {
    const user = userEvent.setup();
    host.handle('programme_import_start', () => 'import-2');
    host.handle('programme_import_cancel', () => null);
    const dialog = await openDialog(user);
    await user.type(within(dialog).getByLabelText('Programme name'), 'Broken');
    await user.type(within(dialog).getByLabelText('Pedigree (CSV, optional)'), '/srv/import/pedigree.csv');
    await user.type(within(dialog).getByLabelText('Phenotypes (CSV)'), '/srv/import/phenotypes.csv');
    await user.type(within(dialog).getByLabelText('Genotypes (VCF or HapMap)'), '/srv/import/genotypes.vcf');
    await user.click(within(dialog).getByRole('button', { name: 'Start import' }));

    await user.click(await within(dialog).findByRole('button', { name: 'Cancel import' }));
    expect(callsOf('programme_import_cancel')[0].args).toEqual({ import_id: 'import-2' });
    await emitProgress({ import_id: 'import-2', outcome: 'cancelled' });
    expect(within(dialog).getByRole('status')).toHaveTextContent(
      'The import was cancelled. Nothing was kept.',
    );

    await user.click(within(dialog).getByRole('button', { name: 'Back to the files' }));
    await user.click(within(dialog).getByRole('button', { name: 'Start import' }));
    await emitProgress({
      import_id: 'import-2',
      outcome: 'failed',
      message: 'pedigree.csv: no line_id column',
      report: { errors: [{ summary: 'missing column', examples: [{ file: 'pedigree.csv', line: 1 }] }] },
    });
    expect(within(dialog).getByRole('alert')).toHaveTextContent(
      'The import failed: pedigree.csv: no line_id column',
    );
    expect(within(dialog).getByText('missing column')).toBeInTheDocument();
    await user.click(within(dialog).getByRole('button', { name: 'Back to the files' }));
    expect(within(dialog).getByLabelText('Programme name')).toHaveValue('Broken');
  });

  it('asks for typed paths where the host has no file dialog, and shows a refused start', async () => {
    const user = userEvent.setup();
    host.handle('programme_pick_files', () => {
      throw { code: 'unavailable', message: 'no file dialog can be shown without the application window' };
    });
    host.handle('programme_import_start', () => {
      throw 'pedigree: refused: /etc/passwd is outside the import folder /srv/import';
    });
    host.handle('programme_import_columns', () => ({ files: [], traits: [] }));
    const dialog = await openDialog(user);
    await user.click(within(dialog).getByRole('button', { name: 'Choose Pedigree (CSV, optional)' }));
    expect(within(dialog).getByRole('alert')).toHaveTextContent(NO_FILE_DIALOG);

    await user.type(within(dialog).getByLabelText('Programme name'), 'Outside');
    await user.type(within(dialog).getByLabelText('Pedigree (CSV, optional)'), '/etc/passwd');
    await user.type(within(dialog).getByLabelText('Phenotypes (CSV)'), '/srv/import/phenotypes.csv');
    expect(within(dialog).getByRole('button', { name: 'Start import' })).toBeDisabled();
    await user.type(within(dialog).getByLabelText('Genotypes (VCF or HapMap)'), '/srv/import/genotypes.vcf');
    await user.click(within(dialog).getByRole('button', { name: 'Start import' }));
    await vi.waitFor(() =>
      expect(within(dialog).getByRole('alert')).toHaveTextContent('outside the import folder'),
    );
    expect(within(dialog).getByLabelText('Pedigree (CSV, optional)')).toHaveValue('/etc/passwd');
  });

  it('lists the chosen files’ columns, and the roles and trait definitions chosen there go to the import', async () => {
    const user = userEvent.setup();
    host.handle('programme_pick_files', (args) => ({
      token: `token-${String(args.role)}`,
      path: `/home/u/data/${String(args.role)}.csv`,
      name: `${String(args.role)}.csv`,
    }));
    host.handle('programme_import_start', () => 'import-3');
    const dialog = await openDialog(user);
    await user.type(within(dialog).getByLabelText('Programme name'), 'Own traits');
    for (const label of ['Pedigree (CSV, optional)', 'Phenotypes (CSV)', 'Genotypes (VCF or HapMap)']) {
      await user.click(within(dialog).getByRole('button', { name: `Choose ${label}` }));
    }
    const section = within(dialog).getByRole('region', { name: 'Columns and traits' });
    expect(await within(section).findByRole('alert')).toHaveTextContent(
      'phenotypes.csv: the required column "line_id" is missing',
    );
    // Listed with the tokens, which the listing leaves usable for the import.
    expect(callsOf('programme_import_columns').at(-1)?.args).toEqual({
      phenotypes: { token: 'token-phenotypes' },
      pedigree: { token: 'token-pedigree' },
      map: null,
      columns: {},
    });

    const choose = async (column: string, option: string) => {
      await user.click(within(section).getByRole('combobox', { name: `Role of ${column}` }));
      await user.click(await screen.findByRole('option', { name: option }));
    };
    await choose('accession', 'Line id');
    await vi.waitFor(() => expect(within(section).queryByRole('alert')).toBeNull());
    await choose('Height', 'Trait');
    const height = await within(section).findByRole('group', { name: 'Height from column Height' });
    expect(callsOf('programme_import_columns').at(-1)?.args.columns).toEqual({
      accession: 'id',
      Height: 'Height',
    });
    expect(height).toHaveTextContent(
      'Inferred from the values · 281 lines · whole numbers within 0–9: perhaps a rating',
    );

    const field = (name: string) => within(height).getByRole('textbox', { name });
    await user.clear(field('Code'));
    await user.type(field('Code'), '9PH');
    expect(within(section).getByRole('alert')).toHaveTextContent('“9PH” is no trait code');
    expect(within(dialog).getByRole('button', { name: 'Start import' })).toBeDisabled();
    await user.clear(field('Code'));
    await user.type(field('Code'), 'PH');
    await user.type(field('Unit'), 'cm');
    await user.click(within(height).getByRole('combobox', { name: 'Kind' }));
    await user.click(await screen.findByRole('option', { name: 'Rating' }));
    expect(within(height).getByRole('spinbutton', { name: 'Scale to' })).toHaveValue(9);
    await user.click(within(dialog).getByRole('button', { name: 'Start import' }));

    await vi.waitFor(() => expect(callsOf('programme_import_start')).toHaveLength(1));
    const started = callsOf('programme_import_start')[0].args;
    expect(started.columns).toEqual({ accession: 'id', Height: 'PH' });
    expect(started.traits).toEqual([
      {
        code: 'PH',
        name: 'Height',
        unit: 'cm',
        decimals: 0,
        directions: 'higher-or-lower',
        kind: 'rating',
        min: 0,
        max: 9,
      },
    ]);
  });
});
