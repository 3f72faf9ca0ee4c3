// The host's SQL commands on the workspace database.
import type { HostClient } from '@/host/host';

export const WORKSPACE_DATABASE = 'sqlite:tandura.db';

export type SqlValue = string | number | null;

export interface WorkspaceSql {
  /** Opens the workspace database and returns the handle to name it by afterwards. */
  load(db?: string): Promise<string>;
  select<Row>(db: string, query: string, values: SqlValue[]): Promise<Row[]>;
  /** Runs one statement; resolves with the number of affected rows and the last inserted row id. */
  execute(db: string, query: string, values: SqlValue[]): Promise<[number, number]>;
}

/** Failures reach the caller as the host's HostError: its message is SQLite's, its code says which refusal. */
export function workspaceSql(host: HostClient): WorkspaceSql {
  return {
    load: (db = WORKSPACE_DATABASE) => host.invoke<string>('plugin:sql|load', { db }),
    select<Row>(db: string, query: string, values: SqlValue[]) {
      return host.invoke<Row[]>('plugin:sql|select', { db, query, values });
    },
    async execute(db, query, values) {
      const result = await host.invoke<unknown>('plugin:sql|execute', { db, query, values });
      if (Array.isArray(result)) return [Number(result[0] ?? 0), Number(result[1] ?? 0)];
      const { rowsAffected, lastInsertId } = (result ?? {}) as {
        rowsAffected?: unknown;
        lastInsertId?: unknown;
      };
      return [Number(rowsAffected ?? 0), Number(lastInsertId ?? 0)];
    },
  };
}
