// Page steps the e2e suites share: moving around the page as the sidebar does, and a trained cross in Cross Lab.

/** Client-side navigation, as the sidebar does it, without reloading the page (and its engine). */
export async function visit(page, to) {
  await page.evaluate((target) => {
    globalThis.history.pushState({}, '', target);
    globalThis.dispatchEvent(new globalThis.PopStateEvent('popstate'));
  }, to);
}

/**
 * Analyses in Cross Lab two parents the engine was trained on for every trait, then opens the save dialog, which it
 * returns.
 */
export async function openSaveForTrainedCross(page, wait) {
  const [parentA, parentB] = await page.evaluate(async () => {
    const { traits } = await globalThis.__tanduraClient.start();
    const [first, ...rest] = ['GY', 'DTF', 'NO', 'LB'].map((code) => traits[code].training_parent_ids);
    return first.filter((id) => rest.every((ids) => ids.includes(id))).slice(0, 2);
  });
  await visit(page, `/cross-lab?a=${encodeURIComponent(parentA)}&b=${encodeURIComponent(parentB)}`);
  await page.getByRole('button', { name: 'Analyze Cross' }).click();
  await page.getByText('Analysis complete').waitFor(wait);
  await page.getByRole('button', { name: 'Save Candidate' }).click();
  return page.getByRole('dialog', { name: 'Save Cross Candidate' });
}
