// Times the page-side work of one pool ranking's request, old whole-array way against the text build.
// Run: npx jiti ui/engine/rank-request.bench.ts  (figures are CPU milliseconds on this machine; compare ratios).
import { parentPairs } from './engine-client';
import { splitForWrite } from './engine-process';
import { encodeRequest } from './protocol';
import { pairListText, pairRowsText, quoteIds, rankLineFrame } from './rank-request';

const POOLS = [602, 1000];
const RUNS = 5;
const objectives = { GY: 'maximize', DTF: 'minimize' } as const;
const weights = { GY: 2, DTF: 1 };

const ms = (since: number) => performance.now() - since;
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function bridgeBody(buffer: string): number {
  const started = performance.now();
  JSON.stringify({ cmd: 'plugin:shell|stdin_write', args: { pid: 1, buffer } });
  return ms(started);
}

for (const size of POOLS) {
  const ids = Array.from({ length: size }, (_, i) => `INIA-${String(i).padStart(5, '0')}`);
  const old = { pairs: [] as number[], stringify: [] as number[], body: [] as number[] };
  const now = { build: [] as number[], slice: [] as number[], piece: [] as number[] };
  let bytes = 0;
  for (let run = 0; run < RUNS; run += 1) {
    let started = performance.now();
    const pairs = parentPairs(ids);
    old.pairs.push(ms(started));
    started = performance.now();
    const line = encodeRequest('tandura-2', {
      operation: 'rank',
      candidates: pairs,
      objectives,
      weights,
      limit: 500,
    });
    old.stringify.push(ms(started));
    old.body.push(bridgeBody(line));

    started = performance.now();
    const { head, tail } = rankLineFrame({ requestId: 'tandura-2', objectives, weights, limit: 500 });
    const built = head + pairListText(ids) + tail;
    now.build.push(ms(started));
    if (built !== line) throw new Error('the text build differs from the serialised envelope');
    bytes = line.length;

    // The longest slice of the on-page build: rows of about 10,000 pairs at a time.
    const quoted = quoteIds(ids);
    let longest = 0;
    for (let a = 0; a < size;) {
      let end = a;
      for (let pairsInSlice = 0; end < size && pairsInSlice < 10000; end += 1) pairsInSlice += size - end - 1;
      started = performance.now();
      pairRowsText(quoted, a, end);
      longest = Math.max(longest, ms(started));
      a = end;
    }
    now.slice.push(longest);
    now.piece.push(Math.max(...splitForWrite(line).map(bridgeBody)));
  }
  const f = (value: number) => value.toFixed(0).padStart(5);
  const before = median(old.pairs) + median(old.stringify) + median(old.body);
  console.log(
    `pool ${size}: ${(size * (size - 1)) / 2} pairs, line ${(bytes / 1e6).toFixed(1)} MB (median of ${RUNS})`,
  );
  console.log(
    `  before, one task: pairs ${f(median(old.pairs))} ms + stringify ${f(median(old.stringify))} ms + bridge body ${f(median(old.body))} ms = ${f(before)} ms`,
  );
  const ratio = (median(old.pairs) + median(old.stringify)) / median(now.build);
  console.log(
    `  after: text build ${f(median(now.build))} ms in the worker (×${ratio.toFixed(1)} cheaper than pairs + stringify),` +
      ` longest on-page slice ${f(median(now.slice))} ms, longest 256 KiB bridge body ${f(median(now.piece))} ms`,
  );
}
