// Overview over real services and a fake host: loading panel, all-or-nothing failure, figures in both
// languages, workspace tiles.
import { configure, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '@/i18n/language';
import type { Candidate } from '@/services/candidate-types';
import type { Services } from '@/services/services';
import { engineMetadata, withFakeEngine, type FakeEngine } from '@/test-support/fake-engine';
import { fakeHost, type FakeHost } from '@/test-support/fake-host';
import { withWorkspaceDatabase, type Row } from '@/test-support/fake-workspace-database';
import {
  importedProgramme,
  servicesOver,
  withActiveProgramme,
  withReferenceData,
  withServices,
} from '@/test-support/services';
import { OverviewView } from './OverviewView';

// The figures and the recovery notice load separately; on a busy machine the second may take over a second.
configure({ asyncUtilTimeout: 5000 });
vi.setConfig({ testTimeout: 20_000 });

const SUMMARY = {
  line_count: 2730,
  genotyped_line_count: 1234,
  phenotyped_line_count: 2000,
  pedigree_line_count: 0,
  phenotype_observation_count: 90123,
  data_notice: 'Simulated breeding programme; not real data.',
};

function candidate(name: string, reviewStatus: string, updatedAt: string): Candidate {
  return {
    id: name,
    name,
    parentA: 'A',
    parentB: 'B',
    notes: '',
    source: 'manual',
    reviewStatus,
    tags: [],
    createdAt: updatedAt,
    updatedAt,
  };
}

const CANDIDATES = [
  candidate('Sixth', 'draft', '2025-03-06T10:00:00.000Z'),
  candidate('Fifth', 'review', '2025-03-05T10:00:00.000Z'),
  candidate('Fourth', 'reviewed', '2025-03-04T10:00:00.000Z'),
  candidate('Third', 'draft', '2025-03-03T10:00:00.000Z'),
  candidate('Second', 'archived', '2025-03-02T10:00:00.000Z'),
  candidate('First', 'draft', '2025-03-01T10:00:00.000Z'),
];

function candidateRow(candidate: Candidate): Row {
  return {
    id: candidate.id,
    name: candidate.name,
    parent_a: candidate.parentA,
    parent_b: candidate.parentB,
    notes: candidate.notes,
    source: candidate.source,
    review_status: candidate.reviewStatus,
    tags: '[]',
    created_at: candidate.createdAt,
    updated_at: candidate.updatedAt,
    analysis_json: null,
  };
}

let services: Services;
let engine: FakeEngine;
let rows: Row[];
let host: FakeHost;

function renderOverview() {
  return render(
    withServices(
      services,
      <LanguageProvider>
        <MemoryRouter>
          <OverviewView />
        </MemoryRouter>
      </LanguageProvider>,
    ),
  );
}

beforeEach(() => {
  host = fakeHost();
  withReferenceData(host, [], SUMMARY);
  ({ rows } = withWorkspaceDatabase(host));
  rows.push(...CANDIDATES.map(candidateRow));
  engine = withFakeEngine(host);
  withActiveProgramme(host);
  services = servicesOver(host);
});
afterEach(async () => {
  localStorage.clear();
  vi.restoreAllMocks();
  await services.engine.stop();
});

describe('OverviewView', () => {
  it('announces the loading panel while the figures load', () => {
    engine.answer('metadata', () => new Promise(() => {}));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    renderOverview();
    expect(screen.getByRole('status')).toHaveTextContent('Loading local data...');
  });

  it('shows only the alert when the engine cannot start', async () => {
    engine.answer('metadata', () => ({ bundle_version: 'other' }));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    renderOverview();
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Local Tandura data or services could not be loaded.',
    );
    expect(screen.queryByText('Recorded lines')).not.toBeInTheDocument();
  });

  it('names the damaged workspace the host kept aside, above the figures', async () => {
    host.handle('workspace_recovery', () => ({
      keptFile: 'tandura.db.damaged-20250601T083000Z',
      keptPath: '/c/tandura.db.damaged-20250601T083000Z',
      reason: 'file is not a database',
    }));
    renderOverview();
    const notice = await screen.findByRole('alert', { name: 'Workspace database replaced' });
    expect(notice).toHaveTextContent('kept unchanged as tandura.db.damaged-20250601T083000Z');
    expect(notice.compareDocumentPosition(screen.getByText('Recorded lines'))).toBe(
      Node.DOCUMENT_POSITION_FOLLOWING,
    );
  });

  it('shows grouped figures, coverage captions, the status rows and the simulated-data note', async () => {
    renderOverview();
    expect(await screen.findByText('90,123')).toBeInTheDocument();
    expect(screen.getByText('2,730')).toBeInTheDocument();
    expect(screen.getByText('20,000')).toBeInTheDocument();
    expect(screen.getByText('1,234 of 2,730 lines · 45.2%')).toBeInTheDocument();
    expect(screen.getByText('0 of 2,730 lines · 0.0%')).toBeInTheDocument();
    expect(screen.getByText('final-v1')).toBeInTheDocument();
    // The sample is a simulation, credited to no institute; ranking is what the figures support, not a fixed word.
    expect(await screen.findByText('Seeded simulation of a rice breeding programme')).toHaveAttribute(
      'data-testid',
      'dataset-source',
    );
    expect(screen.getByText('Predictive ranking').nextElementSibling).toHaveTextContent(
      '0 of 4 traits meet the validation criterion',
    );
    expect(screen.getByTestId('programme-name')).toHaveTextContent('Sample programme (simulated)');
    expect(screen.getByText(/modelled on the scale of a real one: 2,730 lines/)).toBeInTheDocument();
    expect(screen.queryByText('External expert review')).toBeNull();
    expect(document.body.textContent).not.toMatch(/INIA|Uruguay|Pending|Enabled/);
    expect(screen.getByText(SUMMARY.data_notice)).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Analyze Cross' })).toHaveAttribute('href', '/cross-lab');
    expect(screen.getByRole('link', { name: 'Open Breed Designer' })).toHaveAttribute(
      'href',
      '/breed-designer',
    );
  });

  it('names an imported programme’s own files as its source, without the simulated-data note', async () => {
    withReferenceData(host, [], {
      ...SUMMARY,
      data_notice: undefined,
      simulated: false,
      programme_name: 'Trial 2026',
      source_files: ['pedigree.csv', 'phenotypes.csv', 'genotypes.vcf.gz'],
    });
    withActiveProgramme(host, importedProgramme({ name: 'Trial 2026' }));
    renderOverview();
    expect(
      await screen.findByText('Imported from pedigree.csv, phenotypes.csv, genotypes.vcf.gz'),
    ).toHaveAttribute('data-testid', 'dataset-source');
    expect(screen.getByTestId('programme-name')).toHaveTextContent('Trial 2026');
    expect(document.body.textContent).not.toMatch(/INIA|Uruguay|simulat/i);
    expect(screen.queryByText(SUMMARY.data_notice)).toBeNull();
  });

  it.each([
    ['no parents recorded', 0, ['SNP genotypes', 'Phenotypes: GY · DTF · NO · LB']],
    ['a pedigree', 12, ['Pedigree', 'SNP genotypes', 'Phenotypes: GY · DTF · NO · LB']],
  ])('names only the data categories the programme holds: %s', async (_, pedigreeLines, chips) => {
    withReferenceData(host, [], { ...SUMMARY, pedigree_line_count: pedigreeLines });
    renderOverview();
    const list = await screen.findByRole('list', { name: 'Data categories' });
    expect(
      within(list)
        .getAllByRole('listitem')
        .map((item) => item.textContent),
    ).toEqual(chips);
  });

  it.each([
    ['no trait carries validation figures', undefined, 'Validation figures shown per trait'],
    [
      'every trait beats the baseline with forward-in-time r ≥ 0.5',
      { cross_validated_mae: 1, baseline_mae: 2, forward_r: 0.6 },
      'Historical validation passed',
    ],
  ])('shows the validation status the bundle supports when %s', async (_, validation, status) => {
    const metadata = engineMetadata();
    for (const entry of Object.values(metadata.traits)) entry.validation = validation;
    engine.answer('metadata', () => metadata);
    renderOverview();
    expect((await screen.findByText('Validation status')).nextElementSibling).toHaveTextContent(status);
  });

  it('counts the workspace and lists the four most recent candidates', async () => {
    renderOverview();
    await screen.findByText('Recent local activity');
    const tile = (caption: string) => screen.getByText(caption).previousElementSibling;
    expect(tile('Saved candidates')).toHaveTextContent('6');
    expect(tile('Draft candidates')).toHaveTextContent('3');
    expect(tile('Awaiting review')).toHaveTextContent('1');
    const items = within(
      screen.getByText('Recent local activity').nextElementSibling as HTMLElement,
    ).getAllByRole('listitem');
    expect(items.map((item) => item.firstChild?.textContent)).toEqual([
      'Saved candidate · Sixth',
      'Saved candidate · Fifth',
      'Saved candidate · Fourth',
      'Saved candidate · Third',
    ]);
  });

  it('shows zeros and no activity for an empty workspace', async () => {
    rows.length = 0;
    renderOverview();
    await screen.findByText('Recent local activity');
    expect(screen.getByText('Saved candidates').previousElementSibling).toHaveTextContent('0');
    expect(screen.queryByText(/^Saved candidate ·/)).not.toBeInTheDocument();
  });

  it('speaks Bahasa Indonesia with its own number and date formats', async () => {
    localStorage.setItem('tandura-language', 'indonesian');
    renderOverview();
    expect(await screen.findByText('1.234 dari 2.730 galur · 45,2%')).toBeInTheDocument();
    expect(screen.getByText('90.123')).toBeInTheDocument();
    expect(screen.getByText('Kandidat tersimpan · Sixth').nextElementSibling).toHaveTextContent('6 Mar 2025');
    expect(screen.queryByText('Recorded lines')).not.toBeInTheDocument();
  });
});
