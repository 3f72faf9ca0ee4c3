// A structured value kept in the web view's local storage as JSON. Storage the web view forbids, or text that is
// not JSON, reads as nothing; a failed write leaves the value for this page's life only. The caller validates.
export function readStoredRecord(key: string): unknown {
  try {
    const text = window.localStorage.getItem(key);
    return text === null ? undefined : (JSON.parse(text) as unknown);
  } catch {
    return undefined;
  }
}

export function writeStoredRecord(key: string, value: unknown): void {
  try {
    window.localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Kept in memory only.
  }
}
