// The three files a list of crosses leaves the app as, each written where the breeder chooses in the save
// dialog (a download without one): the results CSV, the crossing app's wishlist and BrAPI planned crosses.
import type { HostClient } from '@/host/host';
import type { Trait } from '@/programme/traits';
import { CSV_CONTENT_TYPE } from '@/services/csv';
import { localDate, saveTextFile, type FileFilter, type SaveOutcome } from '@/services/file-dialogs';
import { plannedCrossesJson } from './brapi-planned-crosses';
import type { ExportCross, ExportSettings } from './export-settings';
import { resultsCsv } from './results-csv';
import type { DecimalsOf } from './rounding';
import { wishlistCsv } from './wishlist-csv';

export type CrossesFormat = 'results' | 'wishlist' | 'brapi';
export const CROSSES_FORMATS: readonly CrossesFormat[] = ['results', 'wishlist', 'brapi'];

export interface CrossesExport {
  crosses: readonly ExportCross[];
  settings: ExportSettings;
  /** The programme's traits, which the results lay their columns out by. */
  traits: readonly Trait[];
  decimalsOf: DecimalsOf;
  names: ReadonlyMap<string, string>;
  /** `breed-designer-results` or `crossing-plan`: the start of each file's suggested name. */
  stem: string;
}

const CSV: FileFilter = { name: 'CSV (comma-separated values)', extensions: ['csv'] };
const JSON_FILE: FileFilter = { name: 'JSON document', extensions: ['json'] };

export function crossesFileName(format: CrossesFormat, stem: string, now: Date): string {
  const base = `tandura-${stem}-${localDate(now)}`;
  if (format === 'wishlist') return `${base}-wishlist.csv`;
  if (format === 'brapi') return `${base}-plannedcrosses.json`;
  return `${base}.csv`;
}

export function crossesFileText(format: CrossesFormat, file: CrossesExport): string {
  if (format === 'wishlist') return wishlistCsv(file.crosses, file.names);
  if (format === 'brapi') return plannedCrossesJson(file.crosses, file.settings, file.names);
  return resultsCsv(file.crosses, file.settings, file.traits, file.decimalsOf);
}

export function exportCrosses(
  host: HostClient,
  format: CrossesFormat,
  file: CrossesExport,
): Promise<SaveOutcome> {
  return saveTextFile(host, {
    suggestedName: crossesFileName(format, file.stem, file.settings.exportedAt),
    filter: format === 'brapi' ? JSON_FILE : CSV,
    contentType: format === 'brapi' ? 'application/json' : CSV_CONTENT_TYPE,
    text: crossesFileText(format, file),
  });
}
