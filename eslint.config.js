// Lint rules for the interface and the end-to-end tests.
import { readdirSync } from 'node:fs';
import js from '@eslint/js';
import globals from 'globals';
import importPlugin from 'eslint-plugin-import';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

// The interface's layers and what each may import, lowest first. Every import points down this table, so no two
// top-level folders can import each other. `app` is the root composition (routes name every view).
const LAYERS = {
  host: [],
  programme: [],
  preferences: [],
  engine: ['host', 'programme'],
  i18n: ['preferences', 'programme'],
  services: ['host', 'programme', 'engine'],
  shell: ['host', 'programme', 'preferences', 'engine', 'i18n', 'services'],
  views: ['host', 'programme', 'preferences', 'engine', 'i18n', 'services', 'shell'],
  app: ['host', 'programme', 'preferences', 'engine', 'i18n', 'services', 'shell', 'views'],
  // Fakes for tests: anything below the views; only test files import it.
  'test-support': ['host', 'programme', 'preferences', 'engine', 'i18n', 'services', 'shell'],
};
const TEST_FILES = ['ui/**/*.test.{ts,tsx}', 'ui/test-support/**'];
const NOT_CODE = new Set(['node_modules', 'public', 'styles']);

// A folder missing from the table would be free to import anything, so an unlisted one stops the lint.
for (const entry of readdirSync(new URL('./ui', import.meta.url), { withFileTypes: true })) {
  if (entry.isDirectory() && !NOT_CODE.has(entry.name) && !(entry.name in LAYERS)) {
    throw new Error(`eslint.config.js: ui/${entry.name} has no place in LAYERS`);
  }
}

function layerZones({ forTests }) {
  return Object.entries(LAYERS).map(([layer, below]) => {
    const allowed = new Set([layer, ...below, ...(forTests ? ['test-support'] : [])]);
    const from = Object.keys(LAYERS).filter((other) => !allowed.has(other));
    return {
      target: `./ui/${layer}`,
      from: from.map((other) => `./ui/${other}`),
      message: `ui/${layer} imports only from ${below.join(', ') || 'no other folder'}.`,
    };
  });
}

// Each view's folder (ui/views/<section>/<view>) is its own tree: it may use ui/views/shared and its section's shared/,
// never another view's folder; a shared folder uses no view's folder.
function viewTreeZones() {
  const zones = [{ target: './ui/views/shared', from: './ui/views', except: ['./shared'] }];
  for (const section of readdirSync(new URL('./ui/views', import.meta.url), { withFileTypes: true })) {
    if (!section.isDirectory() || section.name === 'shared') continue;
    const shared = ['./shared', `./${section.name}/shared`];
    zones.push({ target: `./ui/views/${section.name}/shared`, from: './ui/views', except: shared });
    for (const view of readdirSync(new URL(`./ui/views/${section.name}`, import.meta.url), {
      withFileTypes: true,
    })) {
      if (!view.isDirectory() || view.name === 'shared') continue;
      const target = `./ui/views/${section.name}/${view.name}`;
      zones.push({ target, from: './ui/views', except: [...shared, `./${section.name}/${view.name}`] });
    }
  }
  return zones.map((zone) => ({
    ...zone,
    message: 'A view imports only its own folder and the shared ones.',
  }));
}

const restrictedPaths = (forTests) => [
  'error',
  { basePath: import.meta.dirname, zones: [...layerZones({ forTests }), ...viewTreeZones()] },
];

export default tseslint.config(
  { ignores: ['build/**', 'node_modules/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['ui/**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'warn',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['ui/**/*.{ts,tsx}'],
    ignores: TEST_FILES,
    plugins: { import: importPlugin },
    settings: { 'import/resolver': { typescript: { project: './tsconfig.json' } } },
    rules: { 'import/no-restricted-paths': restrictedPaths(false) },
  },
  {
    files: TEST_FILES,
    plugins: { import: importPlugin },
    settings: { 'import/resolver': { typescript: { project: './tsconfig.json' } } },
    rules: { 'import/no-restricted-paths': restrictedPaths(true) },
  },
  // Functions passed to page.evaluate run in the browser, so e2e code sees both sets of globals.
  {
    files: ['e2e/**/*.{ts,js,mjs}', 'bench/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
    rules: { 'no-redeclare': ['error', { builtinGlobals: false }] },
  },
  {
    // Plain scripts served as they are (run before the bundle); they must never throw.
    files: ['ui/public/**/*.js'],
    languageOptions: { globals: globals.browser },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { caughtErrors: 'none' }],
      'no-empty': ['error', { allowEmptyCatch: true }],
    },
  },
);
