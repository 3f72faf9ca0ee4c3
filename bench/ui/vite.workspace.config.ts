// Builds the workspace benchmark page: the real interface, production mode, with a seeding entry.
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { defineConfig } from 'vite';

const uiRoot = fileURLToPath(new URL('../../ui', import.meta.url));

export default defineConfig({
  root: fileURLToPath(new URL('./workspace', import.meta.url)),
  base: '/',
  plugins: [react(), tailwindcss()],
  resolve: { alias: { '@': uiRoot } },
  publicDir: fileURLToPath(new URL('../../ui/public', import.meta.url)),
  build: {
    outDir:
      process.env.TANDURA_BENCH_OUT ?? fileURLToPath(new URL('../../build-workspace-bench', import.meta.url)),
    emptyOutDir: true,
    target: 'es2022',
  },
});
