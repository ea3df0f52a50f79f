import { svelte } from '@sveltejs/vite-plugin-svelte';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import { thirdPartyNotices } from '../tools/thirdPartyNotices.mjs';
import { manualPlugin } from './manual/manualPlugin';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

// The account service base, from the same setting the native build reads.
const accountServiceBase = process.env.TESSALINE_ACCOUNT_SERVICE_BASE ?? readFileSync(here('../app/config/account-service-base.txt'), 'utf8').trim();

// The program's version, the same as the native side's (the engine's test compares them).
const version = JSON.parse(readFileSync(here('package.json'), 'utf8')).version;

export default defineConfig({
  root: here('.'),
  // The account and update settings of the build (tools/account-config.mjs writes them).
  envDir: here('../build/account'),
  base: './',
  plugins: [svelte(), thirdPartyNotices(here('.')), manualPlugin(here('manual'), here('locales'))],
  define: {
    __TESSALINE_ACCOUNT_SERVICE_BASE__: JSON.stringify(accountServiceBase),
    __TESSALINE_VERSION__: JSON.stringify(version),
  },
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
    // Every language's table loaded before each test file, as the page loads its own before it shows any text.
    setupFiles: ['./platform/testing/allTables.ts'],
  },
});
