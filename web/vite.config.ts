import { svelte } from '@sveltejs/vite-plugin-svelte';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

export default defineConfig({
  root: here('.'),
  base: './',
  plugins: [svelte()],
  resolve: {
    // Component tests mount Svelte in a DOM, which needs its browser build.
    ...(process.env.VITEST && { conditions: ['browser'] }),
    alias: {
      // The engine's WebAssembly build (make build writes it there).
      '$engine-build': here('../build/wasm/engine/wasm'),
    },
  },
  build: {
    outDir: here('../build/web'),
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
  },
  worker: { format: 'es' },
  test: {
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**'],
    environment: 'node',
  },
});
