// The host's SQL commands on the workspace database; loaded on first use so it ships as its own chunk.
import { getHost, hostErrorToError } from './host';

export const WORKSPACE_DATABASE = 'sqlite:tandura.db';

export type SqlValue = string | number | null;

async function call<T>(cmd: string, args: Record<string, unknown>): Promise<T> {
  const host = getHost();
  if (!host) throw new Error('The Tandura host is not available.');
  try {
    return await host.invoke<T>(cmd, args);
  } catch (reason) {
    // The host reports SQL failures as plain text; callers show that text after their own prefix.
    throw hostErrorToError(reason);
  }
}

/** Opens the workspace database and returns the handle to name it by afterwards. */
export function load(db: string = WORKSPACE_DATABASE): Promise<string> {
  return call<string>('plugin:sql|load', { db });
}

export function select<Row>(db: string, query: string, values: SqlValue[]): Promise<Row[]> {
  return call<Row[]>('plugin:sql|select', { db, query, values });
}

/** Runs one statement; resolves with the number of affected rows and the last inserted row id. */
export async function execute(db: string, query: string, values: SqlValue[]): Promise<[number, number]> {
  const result = await call<unknown>('plugin:sql|execute', { db, query, values });
  if (Array.isArray(result)) return [Number(result[0] ?? 0), Number(result[1] ?? 0)];
  const { rowsAffected, lastInsertId } = (result ?? {}) as { rowsAffected?: unknown; lastInsertId?: unknown };
  return [Number(rowsAffected ?? 0), Number(lastInsertId ?? 0)];
}
