// The import flow's hold on events that come before the start has answered with the import's id.
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { ImportEvent, ProgrammeService } from '@/services/programme-service';
import { useProgrammeImport } from './use-programme-import';

/** A programme service whose start answers only when the test says so, with events sent to the listener meanwhile. */
function scriptedService() {
  let listener: ((event: ImportEvent) => void) | undefined;
  let answerStart: ((id: string) => void) | undefined;
  const service: ProgrammeService = {
    list: async () => [],
    activate: async (id) => id,
    remove: async () => {},
    startImport: () => new Promise<string>((resolve) => (answerStart = resolve)),
    cancelImport: async () => {},
    pickFile: async () => null,
    listColumns: async () => ({ files: [] }),
    listen: async (onEvent) => {
      listener = onEvent;
      return () => (listener = undefined);
    },
  };
  return {
    service,
    emit: (event: ImportEvent) => listener?.(event),
    answer: (id: string) => answerStart?.(id),
  };
}

const progress = (import_id: string, stage: string) => ({ import_id, stage, done: 1, total: 2 });

describe('useProgrammeImport', () => {
  it.each([
    {
      name: "keeps this import's early progress and drops another import's",
      early: [
        progress('mine', 'read_pedigree'),
        progress('other', 'read_pedigree'),
        progress('mine', 'read_phenotypes'),
      ],
      stages: ['read_pedigree', 'read_phenotypes'],
      step: 'running',
    },
    {
      name: 'ends the import when its end came before the answer',
      early: [progress('mine', 'read_pedigree'), { import_id: 'mine', outcome: 'cancelled' as const }],
      stages: ['read_pedigree'],
      step: 'ended',
    },
    {
      name: "ignores another import's end",
      early: [{ import_id: 'other', outcome: 'done' as const, programme_id: 'p' }],
      stages: [],
      step: 'running',
    },
  ])('$name', async ({ early, stages, step }) => {
    const script = scriptedService();
    const { result } = renderHook(() => useProgrammeImport(true, script.service));
    await act(async () => {});

    let started: Promise<void> | undefined;
    act(() => {
      started = result.current.start();
    });
    act(() => early.forEach(script.emit));
    expect(result.current.progress).toEqual([]);
    await act(async () => {
      script.answer('mine');
      await started;
    });

    expect(result.current.progress.map((event) => event.stage)).toEqual(stages);
    expect(result.current.step.kind).toBe(step);
    // Once the id is known, only this import's events count.
    act(() => script.emit(progress('other', 'read_map')));
    expect(result.current.progress.map((event) => event.stage)).toEqual(stages);
  });
});
