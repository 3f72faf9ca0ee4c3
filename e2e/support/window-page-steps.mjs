// Steps in the real window's page, for the suites that drive it through scripts: waits on the page's own changes,
// buttons, dialogs and fields found as a user finds them, client-side navigation, and using another programme.
import { setTimeout as sleep } from 'node:timers/promises';

/**
 * Page-side steps, sent with every script: a switch reloads the page, which forgets anything defined before it.
 * Each wait ends on the page's own changes (a mutation observer), or fails at its deadline.
 */
export function pageSteps() {
  const doc = globalThis.document;
  const text = (element) => (element?.textContent ?? '').trim();
  const until = (check, what, ms = 240_000) =>
    new Promise((resolve, reject) => {
      let timer;
      const observer = new globalThis.MutationObserver(() => test());
      const test = () => {
        let value;
        try {
          value = check();
        } catch {
          // Not there yet: a part of the page the check reads is still missing.
        }
        if (!value) return;
        observer.disconnect();
        globalThis.clearTimeout(timer);
        resolve(value);
      };
      timer = globalThis.setTimeout(() => {
        observer.disconnect();
        reject(new Error(`timed out waiting for ${what}`));
      }, ms);
      observer.observe(doc, { subtree: true, childList: true, attributes: true, characterData: true });
      test();
    });
  /** The enabled button called `name` (its label or its text), once there is one. */
  const button = (name, root = () => doc) =>
    until(
      () =>
        [...(root()?.querySelectorAll('button') ?? [])].find(
          (found) => !found.disabled && (found.getAttribute('aria-label') ?? text(found)) === name,
        ),
      `the button “${name}”`,
    );
  const dialog = (name) => () =>
    [...doc.querySelectorAll('[role=dialog]')].find(
      (found) => text(doc.getElementById(found.getAttribute('aria-labelledby'))) === name,
    );
  /** Types into a field as the keyboard would: through the input's own setter, then its input event. */
  const fill = (input, value) => {
    Object.getOwnPropertyDescriptor(globalThis.HTMLInputElement.prototype, 'value').set.call(input, value);
    input.dispatchEvent(new globalThis.Event('input', { bubbles: true }));
  };
  /** The input inside the label that starts with `caption`. */
  const field = (root, caption) =>
    [...root.querySelectorAll('label')]
      .find((label) => text(label).startsWith(caption))
      ?.querySelector('input');
  /** Client-side navigation, as the sidebar does it, once the page's router is there. */
  const visit = async (to) => {
    await until(() => doc.querySelector('nav[aria-label="Primary"]'), 'the sidebar');
    globalThis.history.pushState({}, '', to);
    globalThis.dispatchEvent(new globalThis.PopStateEvent('popstate'));
  };
  const candidateNames = async () => {
    await visit('/candidates');
    const rows = await until(() => {
      const found = doc.querySelectorAll('section[aria-label="Candidate workspace"] tbody tr');
      return found.length > 0 && found;
    }, 'the candidate list');
    return [...rows].map((row) => text(row.children[1]));
  };
  /** The drop-down inside `root` named `name`, by its label or the caption it is labelled by. */
  const combobox = (root, name) =>
    [...root.querySelectorAll('[role=combobox]')].find(
      (found) =>
        (found.getAttribute('aria-label') ??
          text(doc.getElementById(found.getAttribute('aria-labelledby') ?? ''))) === name,
    );
  /** Picks `option` from a drop-down as the keyboard does: Enter opens the list, Enter on the entry chooses it. */
  const pick = async (trigger, option) => {
    trigger.focus();
    trigger.dispatchEvent(new globalThis.KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    const entry = await until(
      () => [...doc.querySelectorAll('[role=option]')].find((found) => text(found) === option),
      `the option “${option}”`,
    );
    entry.dispatchEvent(new globalThis.KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    await until(() => !doc.querySelector('[role=listbox]'), 'the list closed');
  };
  return { doc, text, until, button, dialog, fill, field, visit, candidateNames, combobox, pick };
}

/** Runs `body` in the window's page, with the page steps as `page`. */
export function inWindowPage(window, body, ...args) {
  return window.run(`const page = (${pageSteps})();\n${body}`, ...args);
}

/**
 * Uses a programme from Settings (or from the import report, `inDialog`) and waits until the page has started
 * again on it: the old page is marked, so its answers are told apart from the new one's.
 */
export async function useProgrammeInWindow(window, button, dataset, { inDialog = false } = {}) {
  await inWindowPage(
    window,
    `if (!arguments[1]) await page.visit('/settings');
    const root = arguments[1] ? page.dialog('Import programme') : () => page.doc;
    const use = await page.button(arguments[0], root);
    globalThis.__tanduraBeforeSwitch = true;
    use.click();`,
    button,
    inDialog,
  );
  const deadline = Date.now() + 240_000;
  // Scripts sent while the page reloads may fail or see the old page; only the new page answers true.
  while (!(await window.run('return !globalThis.__tanduraBeforeSwitch;').catch(() => false))) {
    if (Date.now() > deadline) throw new Error(`the page did not start again after “${button}”`);
    await sleep(200);
  }
  await inWindowPage(
    window,
    `await page.until(() => page.text(page.doc.querySelector('header span[title]')) === arguments[0],
      'the dataset chip naming ' + arguments[0]);`,
    dataset,
  );
}
