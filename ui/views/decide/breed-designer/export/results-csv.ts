// The crosses as a spreadsheet: the settings block, a blank line, then one row per cross in the order given,
// its figures rounded to each trait's decimals and its states in words.
import type { Trait } from '@/programme/traits';
import { analysisColumns } from '@/services/analysis-columns';
import { toCsv } from '@/services/csv';
import { roundTo } from '@/services/rounding';
import { SCORE_DECIMALS } from '@/programme/traits';
import type { DecimalsOf } from './rounding';
import { settingsRows, type ExportCross, type ExportSettings } from './export-settings';

export function resultsCsv(
  crosses: readonly ExportCross[],
  settings: ExportSettings,
  traits: readonly Trait[],
  decimalsOf: DecimalsOf,
): string {
  const columns = analysisColumns(
    crosses.map((cross) => cross.analysis),
    traits,
    { decimalsOf, scoreDecimals: SCORE_DECIMALS },
  );
  const withKinship = crosses.some((cross) => typeof cross.pairKinship === 'number');
  const block = toCsv(['setting', 'value'], settingsRows(settings));
  const table = toCsv(
    [
      'rank',
      'cross',
      'female (parent A)',
      'male (parent B)',
      'genotype',
      'historical cross',
      'review status',
      ...(withKinship ? ['pair kinship'] : []),
      ...columns.header,
    ],
    crosses.map((cross, index) => [
      index + 1,
      cross.id,
      cross.female,
      cross.male,
      GENOTYPE_WORDS[cross.genotype] ?? cross.genotype,
      HISTORICAL_WORDS[cross.historical] ?? cross.historical,
      REVIEW_WORDS[cross.reviewStatus] ?? cross.reviewStatus,
      ...(withKinship ? [roundTo(cross.pairKinship, SCORE_DECIMALS)] : []),
      ...columns.values(cross.analysis),
    ]),
  );
  return block + '\r\n' + table;
}

const GENOTYPE_WORDS: Record<string, string> = { Both: 'both parents genotyped' };
const HISTORICAL_WORDS: Record<string, string> = { 'Not recorded': 'not a recorded cross' };
const REVIEW_WORDS: Record<string, string> = { Pending: 'not reviewed yet' };
