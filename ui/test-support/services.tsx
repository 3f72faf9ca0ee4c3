// Real services over a fake host, and the provider wrapper view tests mount them with.
import type { ReactNode } from 'react';
import { createHostClient } from '@/host/host';
import type { Programme } from '@/services/programme-service';
import type { DatasetSummary, LineRecord } from '@/services/reference-types';
import { createServices, type Services } from '@/services/services';
import { ServicesProvider } from '@/shell/services-context';
import { fakeHost, type FakeHost } from './fake-host';

/** A reference line with every flag set and no parents, estimates or observations unless given. */
export function lineRecord(id: string, overrides: Partial<LineRecord> = {}): LineRecord {
  return {
    id,
    name: '',
    hasGenotype: true,
    hasPhenotype: true,
    hasPedigree: true,
    phenotypeObservations: 0,
    knownParents: [],
    estimates: [],
    ...overrides,
  };
}

/** Makes `host` answer `reference_snapshot` with these lines and summary. */
export function withReferenceData(host: FakeHost, lines: LineRecord[], summary: DatasetSummary = {}): void {
  host.handle('reference_snapshot', () => ({ lines, summary: { line_count: lines.length, ...summary } }));
}

/** An imported programme that is not the sample, with another name and source files than the sample's. */
export function importedProgramme(overrides: Partial<Programme> = {}): Programme {
  return {
    id: 'delta-panel-1a2b3c',
    name: 'Delta diversity panel',
    active: true,
    builtin: false,
    simulated: false,
    created: '2026-11-02T09:00:00Z',
    counts: { lines: 413, genotyped_lines: 400, markers: 44598 },
    validation: null,
    sources: [{ role: 'genotypes', file: 'delta-panel.vcf.gz' }],
    database_bytes: 2_500_000,
    bundle: '/data/programmes/delta-panel-1a2b3c/bundle',
    ...overrides,
  };
}

/** The sample's entry as the host lists it. */
export function sampleProgramme(overrides: Partial<Programme> = {}): Programme {
  return {
    ...importedProgramme(),
    id: 'sample',
    name: 'Sample programme (simulated)',
    builtin: true,
    simulated: true,
    created: null,
    sources: [],
    bundle: null,
    ...overrides,
  };
}

/** Makes `host` list the sample and `active`, the programme in use (the sample itself by default). */
export function withActiveProgramme(host: FakeHost, active: Programme = sampleProgramme()): void {
  const others = active.id === 'sample' ? [] : [sampleProgramme({ active: false })];
  host.handle('programme_list', () => [...others, { ...active, active: true }]);
}

/** Every service as the page makes it, over `host`. */
export function servicesOver(host: FakeHost = fakeHost()): Services {
  return createServices(host.client);
}

/** The services of a plain browser preview: no host, candidates in session memory. */
export function previewServices(): Services {
  return createServices(createHostClient(undefined));
}

export function withServices(services: Services, children: ReactNode) {
  return <ServicesProvider services={services}>{children}</ServicesProvider>;
}
