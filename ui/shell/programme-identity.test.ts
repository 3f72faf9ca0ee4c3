// The identity views show: the sample's as a simulation credited to no institute, an imported one's from its entry.
import { describe, expect, it } from 'vitest';
import { catalogue } from '@/i18n/catalogue';
import { translate } from '@/i18n/translate';
import { importedProgramme } from '@/test-support/services';
import { programmeIdentity } from './programme-identity';

const english = (text: string, values?: Record<string, string | number>) =>
  translate(catalogue, 'english', text, values);
const indonesian = (text: string, values?: Record<string, string | number>) =>
  translate(catalogue, 'indonesian', text, values);

const programme = importedProgramme;

const SAMPLE = programme({
  id: 'sample',
  name: 'Sample programme (simulated)',
  builtin: true,
  simulated: true,
});
const SAMPLE_SUMMARY = {
  line_count: 19000,
  genotyped_line_count: 1000,
  marker_count: 20000,
  simulated: true,
  simulation_seed: 20261215,
};

describe('programme identity', () => {
  it('names the sample a simulation on the scale of a real programme, credited to no institute', () => {
    for (const identity of [
      programmeIdentity(SAMPLE, SAMPLE_SUMMARY, english, 'en-US'),
      programmeIdentity(null, SAMPLE_SUMMARY, english, 'en-US'),
    ]) {
      expect(identity.name).toBe('Sample programme (simulated)');
      expect(identity.simulated).toBe(true);
      expect(identity.description).toContain('simulated');
      expect(identity.description).toContain('19,000 lines, 1,000 of them genotyped at 20,000 markers');
      expect(identity.attribution).toContain('seed 20261215');
      expect(JSON.stringify(identity)).not.toMatch(/INIA|Uruguay|Dryad/);
    }
  });

  it('translates the sample’s texts and leaves an imported programme’s name as written', () => {
    const sample = programmeIdentity(SAMPLE, SAMPLE_SUMMARY, indonesian, 'id-ID');
    expect(sample.name).not.toBe('Sample programme (simulated)');
    expect(sample.description).toContain('19.000');
    expect(programmeIdentity(programme(), {}, indonesian, 'id-ID').name).toBe('Delta diversity panel');
  });

  it.each([
    [
      'the summary’s files first',
      { source_files: ['pedigree.csv', 'geno.vcf.gz'] },
      'Imported from pedigree.csv, geno.vcf.gz',
    ],
    ['the entry’s files without them', {}, 'Imported from delta-panel.vcf.gz'],
    [
      'the entry’s files when the summary’s are not all names',
      { source_files: ['pedigree.csv', 3] },
      'Imported from delta-panel.vcf.gz',
    ],
    [
      'the entry’s files when the summary gives a text',
      { source_files: 'pedigree.csv' },
      'Imported from delta-panel.vcf.gz',
    ],
  ])('gives an imported programme’s source from %s', (_case, summary, source) => {
    const identity = programmeIdentity(programme(), summary, english, 'en-US');
    expect(identity.source).toBe(source);
    expect(identity.simulated).toBe(false);
    expect(identity.description).toContain('413 lines, 400 of them genotyped at 44,598 markers');
    expect(identity.attribution).toContain('2026');
  });

  it('says no source rather than invent one when neither the summary nor the entry names files', () => {
    expect(programmeIdentity(programme({ sources: [] }), {}, english, 'en-US').source).toBe('—');
  });
});
