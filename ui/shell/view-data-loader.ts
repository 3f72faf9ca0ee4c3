// (stub until the shell lands) The one loader every data view uses.
export function useViewData<T>(
  _load: () => Promise<T>,
  _inputs: readonly unknown[],
): { data: T | undefined; error: string | undefined } {
  return { data: undefined, error: undefined };
}
