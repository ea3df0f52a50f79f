// What keeping the session costs: writing ten project tabs of 500 traced
// objects each into the recovery slot (first write, a write after one tab
// changed, a tab switch), and the memory of a stitch-file tab's 60 undo steps
// on a 100,000-stitch file. Writes go to the page's copy only (no native
// side), so the figures are the page's own work: serialising and building
// the session text.
import { bench, describe } from 'vitest';
import type { DesignObject, Stitch } from '../../document/model';
import { blockReshaping, type ReshapingBinding } from '../../engine/stitchBlocks';
import { loadTestEngine } from '../../document/testing/engine';
import { object, projectWith, testSettings, useTestEngine } from '../../document/testing/fixtures';
import { createProjectStore } from '../project/projectStore';
import { createStitchFileStore } from '../stitchFile/stitchFileStore';
import { heldBytes, MiB } from '../../platform/testing/heldBytes';
import { collectProjectTabs, writeProjectSession } from './projectSession';
import { createRecoveryStorage } from './recoveryStorage';

await useTestEngine();

function traced(tab: number, index: number): DesignObject {
  const cx = (index % 25) * 8 - 100,
    cy = Math.floor(index / 25) * 8 - 80;
  const anchors = Array.from({ length: 200 }, (_, k) => {
    const t = (k / 200) * 2 * Math.PI;
    const r = 3 + 0.5 * Math.sin(7 * t + tab);
    return { p: { x: cx + r * Math.cos(t), y: cy + r * Math.sin(t) }, hIn: null, hOut: null, smooth: false };
  });
  return object(`t${tab}-o${index}`, { subpaths: [{ closed: true, anchors }] });
}

const store = createProjectStore({ settings: () => testSettings });
const start = store.get().tabs[0]!;
for (let tab = 0; tab < 10; tab++) {
  store.openProjectInNewTab(
    projectWith(
      Array.from({ length: 500 }, (_, i) => traced(tab, i)),
      { designName: `Tab ${tab}`, hoop: { name: 'L', widthMm: 300, heightMm: 300 } },
    ),
  );
}
store.closeTab(start);
store.selectAll();

const storage = createRecoveryStorage({ shell: () => false });
const memory = { bodies: [] };
const write = () => writeProjectSession(storage, collectProjectTabs(store.get()), store.get().activeTabId, memory);

const firstStart = performance.now();
await write();
const firstMs = performance.now() - firstStart;
const sessionMiB = (storage.getItem('loomquill.autosave')?.length ?? 0) / MiB;
console.log(`autosave, 10 tabs × 500 objects × 200 anchors: first write ${firstMs.toFixed(0)} ms, session text ${sessionMiB.toFixed(1)} MiB`);

// The memory of a stitch-file tab's undo history: 60 moves of one block of a 100,000-stitch file.
{
  const stitches: Stitch[] = Array.from({ length: 100_000 }, (_, i) => ({ x: (i % 400) * 0.25, y: Math.floor(i / 400) * 0.25, cmd: 'stitch' }));
  const colours = Array.from({ length: 10 }, (_, i) => ({ id: `c${i}`, hex: `#${(i * 0x151515).toString(16).padStart(6, '0').slice(0, 6)}`, name: `C${i}` }));
  const withChanges = stitches.flatMap((s, i) => (i > 0 && i % 10_000 === 0 ? [{ ...s, cmd: 'colorChange' as const }, s] : [s]));
  const engine = await loadTestEngine();
  const stitchStore = createStitchFileStore({
    conversion: () => ({ reshaping: blockReshaping(engine as unknown as ReshapingBinding), compileAlone: () => [] }),
    bake: () => Promise.resolve([]),
    defaultHoop: () => testSettings.defaultHoop,
  });
  stitchStore.openPlan('large.dst', 'dst', { stitches: withChanges, threadOrder: colours });
  const blocks = stitchStore.active()!.doc.blocks;
  const block = blocks[0]!.id;
  const before = await heldBytes(true);
  for (let i = 0; i < 60; i++) stitchStore.moveBlocks([block], i % 2 ? 0.5 : -0.5, 0);
  const grown = ((await heldBytes(true)) - before) / MiB;
  console.log(
    `stitch-file undo, 60 moves of one block (${blocks[0]!.stitches.length} stitches) of ${blocks.length} in a 100,000-stitch file: ${stitchStore.active()!.past.length} steps, heap grew ${grown.toFixed(1)} MiB`,
  );
}

let n = 0;
describe('autosave of 10 tabs × 500 objects', () => {
  bench('write after an edit of the active tab', async () => {
    store.translateSelection(n++ % 2 ? 0.5 : -0.5, 0);
    await write();
  });
  bench('write after a tab switch (the marker only)', async () => {
    const tabs = store.get().tabs;
    store.switchTab(tabs[n++ % tabs.length]!);
    await write();
  });
});
