// The services a page runs on, all made from one host client; views receive them and import no singletons.
import { EngineClient, pageEngineClient } from '@/engine/engine-client';
import { hostProcessLauncher } from '@/engine/engine-process';
import type { EngineClientApi } from '@/engine/types';
import { createCandidateStore } from './candidate-store';
import type { CandidateStore } from './candidate-types';
import { pageHostClient, type HostClient } from '@/host/host';
import { createReferenceService } from './reference-service';
import { createNoteStore, type ResearchNoteStore } from './research-notes';
import type { ReferenceService } from './reference-types';
import { createViewStateStore, type ViewStateStore } from './view-state';

export interface Services {
  host: HostClient;
  reference: ReferenceService;
  candidates: CandidateStore;
  notes: ResearchNoteStore;
  engine: EngineClientApi;
  /** What the views were showing, kept while the page lives. */
  views: ViewStateStore;
}

/** A fresh set over `host`: the engine runs through its process commands unless another client is given. */
export function createServices(
  host: HostClient,
  engine: EngineClientApi = new EngineClient(hostProcessLauncher(host)),
): Services {
  return {
    host,
    reference: createReferenceService(host),
    candidates: createCandidateStore(host),
    notes: createNoteStore(host),
    engine,
    views: createViewStateStore(),
  };
}

let page: Services | undefined;

/** The page's one set, made on first use; its engine is the page's global client. */
export function pageServices(): Services {
  page ??= createServices(pageHostClient(), pageEngineClient);
  return page;
}
