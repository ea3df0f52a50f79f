// @vitest-environment happy-dom
// The sidebar under load: a selection change to an updated properties panel
// and one catalogue search keystroke over both catalogues' 651 threads
// (target: under 16 ms each), the object list's first paint of 500 objects
// and its update on a selection change, and the nearest threads of 100
// colours (target: under 50 ms).
import { flushSync, mount, unmount } from 'svelte';
import { bench, describe } from 'vitest';
import type { DesignObject } from '../../document/model';
import { useModelEngine } from '../../document/params';
import { instantiateEngine } from '../../engine/engine';
import { installGeometryEngine } from '../../engine/geometry';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { projectStore } from '../../stores/project/projectStore';
import ObjectList from '../objects/ObjectList.svelte';
import { loadCatalog } from '../threads/catalogRegistry';
import { matchesQuery, nearestThreads, sortEntries } from '../threads/threadSearch';
import PropertiesPanel from './PropertiesPanel.svelte';

// The DOM environment's URL is not the file URL the engine loader expects, so the engine is read by path here.
const engine = await instantiateEngine(new WebAssembly.Module(readFileSync(resolve(process.cwd(), '../build/wasm/engine/wasm/tessaline-engine.wasm'))));
useModelEngine(engine);
installGeometryEngine(engine);

const corner = (x: number, y: number) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const square = (x: number, y: number): DesignObject['path'] => ({
  subpaths: [{ closed: true, anchors: [corner(x, y), corner(x + 6, y), corner(x + 6, y + 6), corner(x, y + 6)] }],
});
const FILL = { mode: 'fill', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none' } as const;

const palette = [{ id: 'c', hex: '#7a2a8c', name: 'Plum' }];
const objects: DesignObject[] = Array.from({ length: 500 }, (_, i) => ({
  id: `o${i}`,
  name: `Object ${i}`,
  colorId: 'c',
  path: square((i % 25) * 8 - 100, Math.floor(i / 25) * 8 - 80),
  params: FILL,
  visible: true,
  locked: false,
}));
const store = projectStore();
store.loadProject({ ...store.get().project, palette, objects });

const threads = [...(await loadCatalog('isacord-40')), ...(await loadCatalog('sulky-40'))];
const colours = Array.from({ length: 100 }, (_, i) => ({ hex: `#${((i * 2654435761) >>> 8).toString(16).padStart(6, '0').slice(0, 6)}`, name: '' }));

describe('properties panel', () => {
  let panel: Record<string, unknown> | null = null;
  let i = 0;
  bench(
    'selection change to the updated panel',
    () => {
      i = (i + 1) % objects.length;
      store.setSelection([objects[i]!.id]);
      flushSync();
    },
    {
      setup: () => void (panel ??= mount(PropertiesPanel, { target: document.body.appendChild(document.createElement('div')) })),
      teardown: () => {
        if (panel) unmount(panel);
        panel = null;
      },
    },
  );
});

describe('thread catalogue', () => {
  const queries = ['r', 'ro', 'rot', 'rot 1', 'rot 10', 'blue', 'bl', '12'];
  let q = 0;
  bench('one search keystroke over 651 threads (filter and sort)', () => {
    q = (q + 1) % queries.length;
    sortEntries(
      threads.filter((e) => matchesQuery(e, queries[q]!)),
      'color',
    );
  });
  bench('nearest threads of 100 colours', () => {
    for (const c of colours) nearestThreads(c, threads);
  });
});

describe('object list of 500 objects', () => {
  bench(
    'first paint',
    () => {
      const target = document.createElement('div');
      const list = mount(ObjectList, { target });
      flushSync();
      unmount(list);
    },
    { iterations: 10 },
  );
  let list: Record<string, unknown> | null = null;
  let k = 0;
  bench(
    'update on a selection change',
    () => {
      k = (k + 1) % objects.length;
      store.setSelection([objects[k]!.id]);
      flushSync();
    },
    {
      setup: () => void (list ??= mount(ObjectList, { target: document.body.appendChild(document.createElement('div')) })),
      teardown: () => {
        if (list) unmount(list);
        list = null;
      },
    },
  );
});
