// (stub until the engine link lands) Maps any engine-link failure to one English user text.
export function engineErrorText(_failure: unknown): string {
  return 'The local Tandura analysis service could not be loaded.';
}
