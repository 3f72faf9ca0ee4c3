// Worker that writes a parent pool's pair list as JSON text, away from the page's main thread.
import { pairListText, type PairListAnswer, type PairListRequest } from './rank-request';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<PairListRequest>) => void) | null;
  postMessage(message: PairListAnswer): void;
};

scope.onmessage = (event) => {
  const { job, ids } = event.data;
  try {
    scope.postMessage({ job, text: pairListText(ids) });
  } catch (failure) {
    scope.postMessage({ job, failure: String(failure) });
  }
};
