// The stages `tandura-import` reports, in the order it runs them, with the words the dialog shows for each.

export const IMPORT_STAGES = [
  'read_pedigree',
  'read_phenotypes',
  'read_genotypes',
  'read_map',
  'check',
  'build_database',
  'train',
  'validate',
  'write_bundle',
  'finish',
] as const;

export type ImportStage = (typeof IMPORT_STAGES)[number];

export const STAGE_LABELS = {
  read_pedigree: 'Reading the pedigree',
  read_phenotypes: 'Reading the phenotypes',
  read_genotypes: 'Reading the genotypes',
  read_map: 'Reading the genetic map',
  check: 'Checking the data',
  build_database: 'Building the reference database',
  train: 'Training the model',
  validate: 'Validating the model',
  write_bundle: 'Writing the model',
  finish: 'Finishing',
} as const satisfies Record<ImportStage, string>;
