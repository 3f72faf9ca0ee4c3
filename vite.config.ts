// Builds the interface in ui/ into the assets the host embeds; also runs its unit tests.
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vitest/config';

const uiRoot = fileURLToPath(new URL('./ui', import.meta.url));

export default defineConfig({
  root: uiRoot,
  base: '/',
  plugins: [react(), tailwindcss()],
  resolve: { alias: { '@': uiRoot } },
  build: {
    outDir: process.env.TANDURA_UI_OUT ?? fileURLToPath(new URL('./build/ui-dist', import.meta.url)),
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    root: uiRoot,
    environment: 'jsdom',
    setupFiles: ['./test-setup.ts'],
    include: ['**/*.test.{ts,tsx}'],
    // A guard against a test that never ends, not a speed check: on a shared, loaded machine a jsdom test
    // that opens a dialog can take several seconds, which the 5 s default mistook for a hang.
    testTimeout: 30_000,
  },
});
