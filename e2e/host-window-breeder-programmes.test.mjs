// Programmes as breeders export them, imported in the real window through Settings' import dialog: grain yield
// alone with no pedigree file and 40,000 SNPs, and a programme of its own traits (two of the four, plant height
// under a column name the breeder maps, a 1-9 chalk score made a rating in the dialog, a column left out, blank
// years, geno_ID ids and a chr/pos map in base pairs). Each is then used in Cross Lab and Breed Designer.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { makeBreederProgrammes } from './support/breeder-programmes.mjs';
import { appPath } from './support/serve.mjs';
import { openWindow } from './support/window-driver.mjs';
import { inWindowPage } from './support/window-page-steps.mjs';

const build = path.resolve(path.dirname(appPath()), '..');

/** Page script: opens the import dialog, names the programme and chooses `labels`' files in that order. */
const OPEN_AND_CHOOSE = `
  // From another view, so Settings and its dialog start afresh.
  await page.visit('/');
  await page.visit('/settings');
  (await page.button('Import programme…')).click();
  const dialog = page.dialog('Import programme');
  page.fill(await page.until(() => page.field(dialog(), 'Programme name'), 'the import dialog'), arguments[0]);
  for (const label of arguments[1]) {
    (await page.button('Choose ' + label, dialog)).click();
    await page.until(() => page.field(dialog(), label)?.value, 'the file chosen for ' + label);
  }
  const section = () => dialog()?.querySelector('section[aria-label="Columns and traits"]');
  const listed = () => section() && !section().querySelector('[role=status]') && section().querySelector('fieldset');
  await page.until(listed, 'the columns listed');
  /** Per table, its columns and the role each is shown with. */
  const roles = () => Object.fromEntries([...section().querySelectorAll('table')].map((table) => [
    page.text(table.querySelector('th')),
    Object.fromEntries([...table.querySelectorAll('tbody tr')].map((row) =>
      [page.text(row.children[0]), page.text(row.children[1].querySelector('[role=combobox]') ?? row.children[1])])),
  ]));
  const trait = (legend) => [...section().querySelectorAll('fieldset')]
    .find((found) => page.text(found.querySelector('legend')) === legend);
`;

/** Page script: starts the import and reads the report once it is there. */
const START_AND_REPORT = `
  (await page.button('Start import', dialog)).click();
  const report = await page.until(
    () => dialog()?.querySelector('section[aria-label="Import report"]'), 'the import report');
  const status = page.text(dialog().querySelector('[role=status]'));
  const figures = Object.fromEntries(
    [...report.querySelectorAll('dt')].map((term) => [page.text(term), page.text(term.nextElementSibling)]));
  const traits = [...report.querySelectorAll('tbody th')].map(page.text);
  const text = page.text(report);
  // Closed with Escape, as the keyboard does; the programme stays in the list for later.
  page.doc.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  await page.until(() => !dialog(), 'the dialog closed');
  return { before, status, figures, traits, text };
`;

describe(
  'breeders’ own programmes in the window',
  {
    skip:
      !existsSync(path.join(build, 'data/small-programme/genotypes.vcf.gz')) &&
      'small programme not exported',
  },
  () => {
    const scratch = mkdtempSync(path.join(tmpdir(), 'tandura-window-breeder-'));
    const answers = path.join(scratch, 'answers');
    let programmes;
    let window;
    const inPage = (body, ...args) => inWindowPage(window, body, ...args);

    before(async () => {
      programmes = makeBreederProgrammes(scratch, build);
      writeFileSync(answers, '');
      window = await openWindow(appPath(), { env: { TANDURA_TEST_DIALOG_ANSWERS: answers } });
    });
    after(async () => {
      await window?.close();
      rmSync(scratch, { recursive: true, force: true });
    });

    /** The metadata of the engine the host starts now, asked directly, whatever the page makes of it. */
    const ENGINE_METADATA = `
      const host = window.__TANDURA_HOST__;
      let answered;
      const answer = new Promise((resolve) => { answered = resolve; });
      const output = host.channel((message) => {
        if (message.event === 'Stdout') answered(JSON.parse(message.payload));
      });
      const pid = await host.invoke('plugin:shell|spawn', {
        program: 'binaries/tandura-final-v1', args: [], options: { sidecar: true }, onEvent: output,
      });
      const request = { protocol_version: '1.0.0', request_id: 'meta', operation: 'metadata' };
      await host.invoke('plugin:shell|stdin_write', { pid, buffer: JSON.stringify(request) + '\\n' });
      const metadata = (await answer).result;
      await host.invoke('plugin:shell|kill', { cmd: 'killChild', pid });
    `;

    /** The programme's traits as its engine lists them: every code, those with a model, and their definitions. */
    const engineTraits = () =>
      inPage(`${ENGINE_METADATA}
        return {
          codes: metadata.trait_table.map((trait) => trait.code),
          modelled: Object.keys(metadata.traits),
          table: metadata.trait_table.map(({ code, name, unit, directions, kind, scale }) =>
            ({ code, name, unit, directions, kind, ...(kind === 'rating' ? { scale } : {}) })),
        };`);

    /**
     * Makes the programme called `name` the active one through the host and starts the page again on it, as its
     * card's button does; the host's command, so a page that cannot yet work with the programme does not stop it.
     */
    async function activate(name) {
      await inPage(
        `const host = window.__TANDURA_HOST__;
        const { id } = (await host.invoke('programme_list')).find((programme) => programme.name === arguments[0]);
        await host.invoke('programme_activate', { id });
        globalThis.__tanduraBeforeSwitch = true;
        globalThis.setTimeout(() => page.doc.location.reload(), 0);`,
        name,
      );
      const deadline = Date.now() + 240_000;
      while (!(await window.run('return !globalThis.__tanduraBeforeSwitch;').catch(() => false))) {
        if (Date.now() > deadline) throw new Error(`the page did not start again on ${name}`);
        await sleep(200);
      }
      await inPage(
        `await page.until(() => page.text(page.doc.querySelector('header span[title]')) === arguments[0],
          'the dataset chip naming ' + arguments[0]);`,
        name,
      );
    }

    /** Analyses a cross of two parents trained for every modelled trait, and reads what Cross Lab shows. */
    const crossLab = () =>
      inPage(`
        ${ENGINE_METADATA}
        const [first, ...rest] = Object.values(metadata.traits).map((trait) => trait.training_parent_ids);
        const [a, b] = first.filter((id) => rest.every((ids) => ids.includes(id)));
        await page.visit('/cross-lab?a=' + encodeURIComponent(a) + '&b=' + encodeURIComponent(b));
        const analyse = () => [...page.doc.querySelectorAll('button')].find((found) => page.text(found) === 'Analyze Cross');
        const refused = () => [...page.doc.querySelectorAll('button')].find((found) => page.text(found) === 'Try again');
        await page.until(() => analyse() || refused(), 'Cross Lab, or the start-up refusing the programme');
        if (!analyse()) throw new Error('the views did not start on this programme: ' + page.text(page.doc.querySelector('main')));
        (await page.button('Analyze Cross')).click();
        await page.until(() => page.doc.body.textContent.includes('Analysis complete'), 'the analysis');
        return page.text(page.doc.querySelector('main'));`);

    /** Ranks Breed Designer's pool and reads the weights it offers and its first result. */
    const breedDesigner = () =>
      inPage(`
        await page.visit('/breed-designer');
        await page.until(() => /Selected: [1-9]/.test(page.doc.body.textContent), 'the pool');
        const weights = [...page.doc.querySelectorAll('input[type=number]')]
          .map((input) =>
            input.getAttribute('aria-label') ??
            page.text(input.labels?.[0] ?? page.doc.getElementById(input.getAttribute('aria-labelledby') ?? '')))
          .filter((label) => label.endsWith(' weight'))
          .map((label) => label.slice(0, -' weight'.length));
        // A trait ranked either way needs the breeder's priority: the first one offered.
        for (const trigger of [...page.doc.querySelectorAll('[role=combobox]')].filter(
          (found) => page.text(page.doc.getElementById(found.getAttribute('aria-labelledby') ?? '')).endsWith(' priority') ||
            (found.getAttribute('aria-label') ?? '').endsWith(' priority'))) {
          trigger.focus();
          trigger.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
          const first = await page.until(() => page.doc.querySelector('[role=option]'), 'the priorities');
          first.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
          await page.until(() => !page.doc.querySelector('[role=listbox]'), 'the priority chosen');
        }
        (await page.button('Generate Candidate Pairs')).click();
        const first = await page.until(
          () => [...page.doc.querySelectorAll('tr, [role=row]')].find((row) => page.text(row).startsWith('C-001')),
          'the first ranked pair', 60000).catch((error) => {
            throw new Error(error.message + ': ' + page.text(page.doc.querySelector('main')));
          });
        return { weights, first: page.text(first) };`);

    test('grain yield alone, with no pedigree file and 40,000 SNPs, imports through the dialog', async () => {
      writeFileSync(answers, `${programmes.oneTrait.phenotypes}\n${programmes.oneTrait.genotypes}\n`);
      const result = await inPage(
        `${OPEN_AND_CHOOSE}
        const before = { roles: roles(), gy: page.text(trait('GY from column GY')) };
        ${START_AND_REPORT}`,
        'Yield only',
        ['Phenotypes (CSV)', 'Genotypes (VCF or HapMap)'],
      );
      assert.deepEqual(result.before.roles, {
        'phenotypes.csv': { line_id: 'Line id', trial: 'Trial', year: 'Year', GY: 'Trait' },
      });
      assert.match(result.before.gy, /^GY from column GYKnown trait · 7\d\d lines/);
      assert.equal(result.status, 'The import is complete.', result.text);
      assert.equal(result.figures['Markers read'], '40,000');
      assert.equal(result.figures['Pedigree links'], '0');
      assert.deepEqual(result.traits, ['GY']);
    });

    test('a programme of its own traits is mapped, defined and imported through the dialog', async () => {
      const files = programmes.ownTraits;
      writeFileSync(
        answers,
        [files.pedigree, files.phenotypes, files.genotypes, files.map].join('\n') + '\n',
      );
      const result = await inPage(
        `${OPEN_AND_CHOOSE}
        const before = { roles: roles() };
        // Plant height is read as the trait PH, in whole cm, lower being better.
        await page.pick(page.combobox(section(), 'Role of Plant height'), 'Trait');
        await page.until(() => trait('PLANT_HEIGHT from column Plant height'), 'plant height as a trait');
        const field = (fieldset, caption) => page.field(fieldset, caption);
        page.fill(field(trait('PLANT_HEIGHT from column Plant height'), 'Code'), 'PH');
        const height = await page.until(() => trait('PH from column Plant height'), 'the code PH');
        page.fill(field(height, 'Name'), 'Plant height');
        page.fill(field(height, 'Unit'), 'cm');
        await page.pick(page.combobox(height, 'Directions'), 'Lower is better');
        // The chalk score becomes a rating on 1-9.
        const chalk = trait('CHALK from column CHALK');
        before.chalk = page.text(chalk);
        page.fill(field(chalk, 'Name'), 'Chalk score');
        await page.pick(page.combobox(chalk, 'Kind'), 'Rating');
        page.fill(await page.until(() => field(chalk, 'Scale from'), 'the scale'), '1');
        // Stem rot was scored in a few trials only: left out.
        await page.pick(page.combobox(section(), 'Role of NO'), 'Not used');
        await page.until(() => !trait('NO from column NO'), 'stem rot left out');
        before.after = roles()['phenotypes.csv'];
        ${START_AND_REPORT}`,
        'Own traits',
        [
          'Pedigree (CSV, optional)',
          'Phenotypes (CSV)',
          'Genotypes (VCF or HapMap)',
          'Genetic map (CSV, optional)',
        ],
      );
      assert.deepEqual(result.before.roles, {
        'pedigree.csv': { geno_ID: 'Line id', parent_a: 'Parent A', parent_b: 'Parent B' },
        'phenotypes.csv': {
          geno_ID: 'Line id',
          trial: 'Trial',
          year: 'Year',
          rep: 'Not used',
          DTF: 'Trait',
          LB: 'Trait',
          NO: 'Trait',
          'Plant height': 'Not used',
          CHALK: 'Trait',
          Notes: 'Not used',
        },
        'map.csv': { marker: 'Marker', chr: 'Chromosome', pos: 'Position (bp)' },
      });
      assert.match(result.before.chalk, /Inferred from the values · \d+ lines · whole numbers within 0–9/);
      assert.equal(result.before.after['Plant height'], 'Trait');
      assert.equal(result.before.after.NO, 'Not used');
      assert.equal(result.status, 'The import is complete.', result.text);
      // The report's validation table, by code.
      assert.deepEqual(result.traits, ['CHALK', 'DTF', 'LB', 'PH']);
      assert.match(result.text, /year is blank/);
    });

    test('the grain yield programme, once used, serves its one trait', async () => {
      await activate('Yield only');
      const traits = await engineTraits();
      assert.deepEqual([traits.codes, traits.modelled], [['GY'], ['GY']]);
    });

    test('its cross is analysed in Cross Lab on grain yield alone', async () => {
      const shown = await crossLab();
      assert.match(shown, /Grain Yield/);
      assert.doesNotMatch(shown, /Days to Flowering|Stem Rot|Leaf Blast/);
    });

    test('its pool is ranked in Breed Designer on grain yield alone', async () => {
      const ranked = await breedDesigner();
      assert.deepEqual(ranked.weights, ['GY']);
      assert.match(ranked.first, /C-001/);
    });

    test('the programme of its own traits, once used, serves them as the dialog defined them', async () => {
      await activate('Own traits');
      const traits = await engineTraits();
      assert.deepEqual(traits.codes, ['DTF', 'LB', 'PH', 'CHALK']);
      assert.deepEqual(traits.modelled, ['DTF', 'LB', 'PH', 'CHALK']);
      assert.deepEqual(
        traits.table.filter((trait) => ['PH', 'CHALK'].includes(trait.code)),
        [
          { code: 'PH', name: 'Plant height', unit: 'cm', directions: ['minimize'], kind: 'continuous' },
          {
            code: 'CHALK',
            name: 'Chalk score',
            unit: '',
            directions: ['maximize', 'minimize'],
            kind: 'rating',
            scale: { min: 1, max: 9 },
          },
        ],
      );
    });

    test('its cross is analysed in Cross Lab on its own traits', async () => {
      const shown = await crossLab();
      assert.match(shown, /Plant height/);
      assert.match(shown, /Chalk score/);
      assert.doesNotMatch(shown, /Grain Yield|Stem Rot/);
    });

    test('its pool is ranked in Breed Designer on its own traits', async () => {
      const ranked = await breedDesigner();
      assert.deepEqual(ranked.weights, ['DTF', 'LB', 'PH', 'CHALK']);
      assert.match(ranked.first, /C-001/);
    });
  },
);
