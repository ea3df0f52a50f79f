// Commit latency and undo memory on a typical traced design: 500 objects of
// 200 anchors each. A gesture commits once at its end, so each commit must
// stay well inside one frame (16 ms); and the undo history must stay inside
// its memory budget however many whole-design moves it records.
import { bench, describe } from 'vitest';
import type { DesignObject } from '../../document/model';
import { FILL, object, projectWith, testSettings, useTestEngine } from '../../document/testing/fixtures';
import { createProjectStore } from './projectStore';
import { heldBytes, MiB } from '../../platform/testing/heldBytes';
import { HISTORY_BUDGET_BYTES, historyBytes } from '../undoHistory';

await useTestEngine();

function traced(index: number): DesignObject {
  const cx = (index % 25) * 8 - 100,
    cy = Math.floor(index / 25) * 8 - 80;
  const anchors = Array.from({ length: 200 }, (_, k) => {
    const t = (k / 200) * 2 * Math.PI;
    const r = 3 + 0.5 * Math.sin(7 * t);
    return { p: { x: cx + r * Math.cos(t), y: cy + r * Math.sin(t) }, hIn: null, hOut: null, smooth: false };
  });
  return object(`o${index}`, { subpaths: [{ closed: true, anchors }] });
}

function tracedStore() {
  const store = createProjectStore({ settings: () => testSettings });
  store.openProjectInNewTab(
    projectWith(
      Array.from({ length: 500 }, (_, i) => traced(i)),
      { hoop: { name: 'L', widthMm: 300, heightMm: 300 } },
    ),
  );
  store.setSelection(store.get().project.objects.map((o) => o.id));
  return store;
}

/** The undo memory after 100 commits of `edit`: the history's own estimate and the growth of the heap. */
async function historyAfter(name: string, edit: (store: ReturnType<typeof tracedStore>, i: number) => void): Promise<void> {
  const store = tracedStore();
  const before = await heldBytes();
  for (let i = 0; i < 100; i++) edit(store, i);
  const { past, project } = store.get();
  const estimate = historyBytes(past, project) / MiB;
  const heap = ((await heldBytes()) - before) / MiB;
  console.log(
    `history after 100 ${name}: ${past.length} steps kept, ${estimate.toFixed(1)} MiB by its estimate` +
      ` (budget ${HISTORY_BUDGET_BYTES / MiB} MiB), heap and buffers grew ${heap.toFixed(1)} MiB`,
  );
}

await historyAfter('whole-design moves', (s, i) => s.translateSelection(i % 2 === 0 ? 0.5 : -0.5, 0));
await historyAfter('parameter edits', (s, i) => s.updateParams('o250', { ...FILL, spacingMm: 0.3 + (i % 50) / 1000 }));

const store = tracedStore();
let step = 0;

describe('commit latency, 500 objects × 200 anchors', () => {
  bench('move all objects', () => {
    store.translateSelection(step++ % 2 === 0 ? 0.5 : -0.5, 0);
  });
  bench('change one object’s parameters', () => {
    store.updateParams('o250', { ...FILL, spacingMm: step++ % 2 === 0 ? 0.3 : 0.4 });
  });
  bench('undo and redo', () => {
    store.undo();
    store.redo();
  });
});
