// Two programmes as breeders export them, made from the simulator's export in a folder of the test's own by
// dropping, renaming and adding columns:
// - one trait: grain yield alone, no pedigree file, 40,000 SNPs in the VCF and no map;
// - own traits: DTF and LB of the four (and NO, for the breeder to leave out), plant height under a column name
//   that is no trait code, a 1-9 chalk score, a free-text notes column, blank years in two seasons' trials,
//   geno_ID ids and a chr/pos map in base pairs.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

/** The export's CSVs have a header and no quoted fields. */
function readSheet(file) {
  const [header, ...rows] = readFileSync(file, 'utf8').trimEnd().split('\n');
  const names = header.split(',');
  return rows.map((line) => {
    const cells = line.split(',');
    return Object.fromEntries(names.map((name, at) => [name, cells[at] ?? '']));
  });
}

/** `columns`: per output column its header and how its cell comes from an exported row and its index. */
function writeSheet(file, rows, columns) {
  const lines = [columns.map(([name]) => name).join(',')];
  rows.forEach((row, at) => lines.push(columns.map(([, cell]) => cell(row, at)).join(',')));
  writeFileSync(file, `${lines.join('\n')}\n`);
}

const copy = (name) => (row) => row[name];

/**
 * Writes both programmes below `folder`; `build` is the build folder (its simulator, and the small programme it
 * exported). Answers each programme's files by role.
 */
export function makeBreederProgrammes(folder, build) {
  const simulator = path.join(build, 'tools/simulate/tandura-simulate');

  const large = path.join(folder, 'export-40k');
  execFileSync(simulator, ['--lines', '800', '--genotyped', '300', '--markers', '40000', '--export', large], {
    stdio: 'ignore',
  });
  const oneTrait = path.join(folder, 'one-trait');
  mkdirSync(oneTrait);
  writeSheet(
    path.join(oneTrait, 'phenotypes.csv'),
    readSheet(path.join(large, 'phenotypes.csv')).filter((row) => row.GY !== ''),
    [
      ['line_id', copy('line_id')],
      ['trial', copy('trial')],
      ['year', copy('year')],
      ['GY', copy('GY')],
    ],
  );

  const small = path.join(build, 'data/small-programme');
  const ownTraits = path.join(folder, 'own-traits');
  mkdirSync(ownTraits);
  writeSheet(path.join(ownTraits, 'pedigree.csv'), readSheet(path.join(small, 'pedigree.csv')), [
    ['geno_ID', copy('line_id')],
    ['parent_a', copy('parent_a')],
    ['parent_b', copy('parent_b')],
  ]);
  writeSheet(
    path.join(ownTraits, 'phenotypes.csv'),
    readSheet(path.join(small, 'phenotypes.csv')).filter((row) => row.DTF !== '' || row.LB !== ''),
    [
      ['geno_ID', copy('line_id')],
      ['trial', copy('trial')],
      ['year', (row) => (row.year === '1995' || row.year === '1998' ? '' : row.year)],
      ['rep', () => '1'],
      ['DTF', copy('DTF')],
      ['LB', copy('LB')],
      ['NO', copy('NO')],
      // Whole centimetres where flowering was recorded, a 1-9 score where it was too.
      ['Plant height', (row, at) => (row.DTF === '' ? '' : String(80 + ((Number(row.DTF) * 3 + at) % 41)))],
      ['CHALK', (row, at) => (row.DTF === '' ? '' : String(1 + ((Number(row.DTF) + at) % 9)))],
      ['Notes', (row, at) => (at % 7 === 0 ? 'lodged' : 'ok')],
    ],
  );
  writeSheet(path.join(ownTraits, 'map.csv'), readSheet(path.join(small, 'map.csv')), [
    ['marker', copy('marker')],
    ['chr', copy('chromosome')],
    ['pos', (row) => String(Math.round(Number(row.cM) * 250_000))],
  ]);

  return {
    oneTrait: {
      phenotypes: path.join(oneTrait, 'phenotypes.csv'),
      genotypes: path.join(large, 'genotypes.vcf.gz'),
    },
    ownTraits: {
      pedigree: path.join(ownTraits, 'pedigree.csv'),
      phenotypes: path.join(ownTraits, 'phenotypes.csv'),
      genotypes: path.join(small, 'genotypes.vcf.gz'),
      map: path.join(ownTraits, 'map.csv'),
    },
  };
}
