// Page steps the e2e suites share: moving around the page as the sidebar does, the interface language, a result
// row's actions menu, a trained cross in Cross Lab, which lines are model-ready, and the import dialog from
// Settings.
import { appendFileSync } from 'node:fs';

/** Client-side navigation, as the sidebar does it, without reloading the page (and its engine). */
export async function visit(page, to) {
  await page.evaluate((target) => {
    globalThis.history.pushState({}, '', target);
    globalThis.dispatchEvent(new globalThis.PopStateEvent('popstate'));
  }, to);
}

/**
 * Waits until Cross Lab's slots show the given parents ({ A, B }, either may be left out): a changed address alone
 * does not mean the view has taken the parents from it.
 */
export async function waitForParents(page, parents, wait) {
  await page.waitForFunction(
    (expected) =>
      Object.entries(expected).every(
        ([slot, id]) => globalThis.document.querySelector(`input[aria-label="Parent ${slot}"]`)?.value === id,
      ),
    parents,
    wait,
  );
}

/** Chooses the interface language in Settings, from either language, and waits until the page speaks it. */
export async function chooseLanguage(page, language, wait) {
  await visit(page, '/settings');
  await page.getByRole('combobox', { name: /^(Language preference|Preferensi bahasa)$/ }).click();
  await page
    .getByRole('option', { name: language === 'indonesian' ? 'Bahasa Indonesia' : 'English' })
    .click();
  await page.getByText(language === 'indonesian' ? 'Tampilan' : 'Appearance', { exact: true }).waitFor(wait);
  // The rest of the page is hidden from role queries until the list is gone.
  await page.getByRole('listbox').waitFor({ state: 'detached', ...wait });
}

/** Picks one action from a result row's actions menu, and waits for the menu to close. */
export async function pickRowAction(page, row, action, wait) {
  await row.getByRole('button', { name: /^(Actions for|Tindakan untuk) / }).click();
  await page.getByRole('menuitem', { name: action, exact: true }).click();
  await page.getByRole('menu').waitFor({ state: 'detached', ...wait });
}

/**
 * Analyses in Cross Lab two parents the engine was trained on for every trait, then opens the save dialog, which it
 * returns.
 */
export async function openSaveForTrainedCross(page, wait) {
  const [parentA, parentB] = await trainedForEveryTrait(page);
  await visit(page, `/cross-lab?a=${encodeURIComponent(parentA)}&b=${encodeURIComponent(parentB)}`);
  await waitForParents(page, { A: parentA, B: parentB }, wait);
  await page.getByRole('button', { name: 'Analyze Cross' }).click();
  await page.getByText('Analysis complete').waitFor(wait);
  await page.getByRole('button', { name: 'Save Candidate' }).click();
  return page.getByRole('dialog', { name: 'Save Cross Candidate' });
}

/** The lines the engine was trained on as parents for every trait, in its own order. */
export async function trainedForEveryTrait(page) {
  return page.evaluate(async () => {
    const { traits } = await globalThis.__tanduraClient.start();
    const [first, ...rest] = ['GY', 'DTF', 'NO', 'LB'].map(
      (code) => new Set(traits[code].training_parent_ids),
    );
    return [...first].filter((id) => rest.every((ids) => ids.has(id)));
  });
}

/** How many lines are model-ready (genotyped, and trained on for every trait), from the host's data and the engine. */
export async function modelReadyCount(page, host) {
  const { lines } = await host.invoke('reference_snapshot');
  const genotyped = new Set(lines.filter((line) => line.hasGenotype).map((line) => line.id));
  return (await trainedForEveryTrait(page)).filter((id) => genotyped.has(id)).length;
}

/** Ranking on a trait whose evidence misses the validation criterion (the sample's GY) asks first: agree. */
export async function rankAnyway(page, wait) {
  await page.getByRole('button', { name: /^(Rank anyway|Tetap peringkatkan)$/ }).click(wait);
}

/**
 * Chooses each of `files` ([field label, path]) in the import dialog through the dialog answers file, and waits
 * until the field shows the path chosen.
 */
export async function chooseImportFiles(page, dialog, answers, files, wait) {
  for (const [label, file] of files) {
    appendFileSync(answers, `${file}\n`);
    await dialog.getByRole('button', { name: `Choose ${label}` }).click();
    await page.waitForFunction(
      ([field, expected]) =>
        [...globalThis.document.querySelectorAll('label')].some(
          (label) => label.textContent.startsWith(field) && label.querySelector('input')?.value === expected,
        ),
      [label, file],
      wait,
    );
  }
}

/** Opens Settings' import dialog with the programme's name filled in; the dialog's locator. */
export async function openImportDialog(page, name) {
  await visit(page, '/settings');
  await page.getByRole('button', { name: 'Import programme…' }).click();
  const dialog = page.getByRole('dialog', { name: 'Import programme' });
  await dialog.getByLabel('Programme name').fill(name);
  return dialog;
}

/** Uses the programme the dialog just imported: the page loads again with it in use. */
export async function useImportedProgramme(page, dialog, wait) {
  await Promise.all([
    page.waitForEvent('load', wait),
    dialog.getByRole('button', { name: 'Use this programme' }).click(),
  ]);
}
