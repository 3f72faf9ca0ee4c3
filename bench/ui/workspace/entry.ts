// Benchmark page: fills the page's session-memory store with N candidates, then starts the real interface.
import type { CandidateSource, ReviewStatus } from '@/services/candidate-types';
import { pageServices } from '@/services/services';

const STATUSES: ReviewStatus[] = ['draft', 'review', 'reviewed', 'archived'];
const SOURCES: CandidateSource[] = ['cross-lab', 'breed-designer', 'manual'];
const TAGS = ['pilot', 'demo', 'cold', 'early', 'blast', 'yield'];

async function seed(count: number) {
  // The same services the interface takes when it starts below: no host, so candidates live in session memory.
  const store = pageServices().candidates;
  for (let index = 0; index < count; index += 1) {
    const source = SOURCES[index % SOURCES.length];
    await store.create({
      name: `Candidate ${String((index * 7919) % 100000).padStart(5, '0')} ${index}`,
      parentA: `GID_${(index * 37) % 4000}`,
      parentB: `GID_${(index * 101 + 17) % 4000}`,
      notes: index % 5 === 0 ? 'Worth a field check.' : '',
      source,
      reviewStatus: STATUSES[index % STATUSES.length],
      tags: TAGS.slice(index % 4, (index % 4) + (index % 3)),
      analysis:
        source === 'manual'
          ? undefined
          : {
              bundleVersion: 'final-v1',
              predictions: {
                GY: { value: 8000 + (index % 1000), units: 'kg/ha' },
                DTF: { value: 90 + (index % 15), units: 'days' },
                NO: { value: 3 + (index % 5), units: 'modified SES IRRI rating points' },
                LB: { value: 2 + (index % 6), units: 'SES IRRI rating points' },
              },
              isHistoricalPair: false,
            },
    });
  }
}

const count = Number(new URLSearchParams(location.search).get('count') ?? '5000');
await seed(count);
(window as unknown as { __seeded: number }).__seeded = count;
await import('@/main');
