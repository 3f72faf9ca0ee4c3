// Real services over a fake host, and the provider wrapper view tests mount them with.
import type { ReactNode } from 'react';
import { createHostClient } from '@/host/host';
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
