// Settings' engine buttons: a health check or a restart, one at a time, and the line that says how it went.
import { useRef, useState } from 'react';
import { engineErrorText } from '@/engine/engine-error-text';
import type { EngineClientApi } from '@/engine/types';
import { EngineActionGuard } from './settings-data';

export const READY_MESSAGE = 'The analysis service is ready. Its model files were checked as they loaded.';

export type EngineAction = 'check' | 'restart';

/** `onReady` runs after an action the engine answered, so the values shown are read again. */
export function useEngineActions(engine: EngineClientApi, onReady: () => void) {
  const guard = useRef(new EngineActionGuard());
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<string>();

  const runEngineAction = async (action: EngineAction) => {
    const outcome = await guard.current.run(async () => {
      setBusy(true);
      await (action === 'restart' ? engine.restart() : engine.health());
    });
    if (outcome.ok === 'skipped') return;
    if (outcome.ok) {
      setStatus(READY_MESSAGE);
      onReady();
    } else {
      setStatus(engineErrorText(outcome.error));
    }
    setBusy(false);
  };

  return { busy, status, runEngineAction };
}
