// The stitch-file editor on a 100,000-stitch DST: reading the file into a
// tab and building the plan the picture draws (target under 500 ms), the
// block edits split, merge, recolour and move (each under 50 ms), one player
// frame at 16x (under 16 ms; the picture's own drawing is measured by the
// canvas benchmark), and the memory 60 undo steps of whole-design moves and
// of one block's moves hold.
import { bench, describe } from 'vitest';
import { createStitchFileActions } from '../../formats/stitchFiles';
import { blockReshaping, type ReshapingBinding } from '../../engine/stitchBlocks';
import { blocksToPlan } from '../../document/stitchFiles/stitchBlocks';
import { loadTestEngine } from '../../document/testing/engine';
import { testSettings } from '../../document/testing/fixtures';
import { StitchPlayer } from '../../editor/preview/player';
import { compileObjectAlone } from '../../engine/stitchJobs';
import { emptyStats, type Stitch, type StitchPlan } from '../../engine/plan';
import { machineFiles, type FormatsBinding } from '../../formats/machineFiles';
import { settingsSnapshot } from '../settings/settingsStore';
import { createStitchFileStore, STITCH_HISTORY_LIMIT } from './stitchFileStore';
import { heldBytes, MiB } from '../../platform/testing/heldBytes';

const engine = await loadTestEngine();
const files = machineFiles(engine as unknown as FormatsBinding);

/** 100,000 stitches in 10 colours: serpentine rows 0.4 mm apart, 2.5 mm stitches. */
function bigPlan(): StitchPlan {
  const stitches: Stitch[] = [];
  for (let c = 0; c < 10; c++) {
    if (c > 0) stitches.push({ x: 0, y: c * 20, cmd: 'colorChange' });
    for (let k = 0; k < 10_000; k++) {
      const row = Math.floor(k / 40);
      const t = (k % 40) * 2.5;
      stitches.push({ x: row % 2 ? 100 - t : t, y: c * 20 + row * 0.08, cmd: 'stitch' });
    }
  }
  stitches.push({ x: 0, y: 0, cmd: 'end' });
  const threadOrder = Array.from({ length: 10 }, (_, i) => ({
    id: `t${i}`,
    hex: `#${(i * 0x1a2b3c).toString(16).padStart(6, '0').slice(-6)}`,
    name: `Faden ${i + 1}`,
  }));
  return { stitches, threadOrder, stopHints: [], stats: emptyStats() };
}
const dst = files.writeDst(bigPlan(), 'Gross');

function tab() {
  const store = createStitchFileStore({
    conversion: () => ({
      reshaping: blockReshaping(engine as unknown as ReshapingBinding),
      compileAlone: (o) => compileObjectAlone(engine, o, settingsSnapshot(testSettings)),
    }),
    bake: () => Promise.reject(new Error('not used')),
    defaultHoop: () => testSettings.defaultHoop,
  });
  const actions = createStitchFileActions({
    store,
    files: () => files,
    decodeDocument: async () => '',
    saveDocument: async () => null,
    jefNotice: async () => true,
    exportFiles: async () => null,
    allExported: () => {},
  });
  return { store, actions };
}

{
  const { store, actions } = tab();
  await actions.openStitchFile({ name: 'gross.dst', bytes: dst });
  const ids = store.active()!.doc.blocks.map((b) => b.id);
  const before = await heldBytes();
  for (let i = 0; i < STITCH_HISTORY_LIMIT; i++) store.moveBlocks(ids, i % 2 ? -0.5 : 0.5, 0);
  const grew = ((await heldBytes()) - before) / MiB;
  console.log(`60 undo steps of whole-design moves on 100,000 stitches: ${store.active()!.past.length} steps, heap and buffers grew ${grew.toFixed(1)} MiB`);
}

{
  // One block's moves: a step holds the moved block's offset, no copy of its records.
  const { store, actions } = tab();
  await actions.openStitchFile({ name: 'gross.dst', bytes: dst });
  const block = store.active()!.doc.blocks[3]!;
  const before = await heldBytes(true);
  for (let i = 0; i < STITCH_HISTORY_LIMIT; i++) store.moveBlocks([block.id], i % 2 ? -0.5 : 0.5, 0);
  const perStep = ((await heldBytes(true)) - before) / MiB / STITCH_HISTORY_LIMIT;
  const copies: unknown[] = [];
  const base = await heldBytes(true);
  for (let i = 0; i < STITCH_HISTORY_LIMIT; i++) copies.push(block.stitches.map((s) => ({ ...s, x: s.x + i })));
  const copy = ((await heldBytes(true)) - base) / MiB / copies.length;
  console.log(
    `60 undo steps of moves of one ${block.stitches.length}-stitch block: ${perStep.toFixed(2)} MiB heap a step, a plain copy of the block ${copy.toFixed(2)} MiB`,
  );
}

const { store, actions } = tab();
await actions.openStitchFile({ name: 'gross.dst', bytes: dst });
const player = new StitchPlayer();
player.setPlan({ ...blocksToPlan(store.active()!.doc.blocks), stopHints: [] });
player.setSpeed(16);
let clock = 0;
let step = 0;

describe('stitch-file editor, 100,000-stitch DST', () => {
  bench('open: read the DST into a tab and build the plan to draw', async () => {
    const { store: s, actions: a } = tab();
    await a.openStitchFile({ name: 'gross.dst', bytes: dst });
    blocksToPlan(s.active()!.doc.blocks);
  });
  bench('split a block in two and undo', () => {
    const block = store.active()!.doc.blocks[3]!;
    store.split(block.id, 5000);
    store.undo();
  });
  bench('merge a block up and undo', () => {
    store.mergeUp(store.active()!.doc.blocks[5]!.id);
    store.undo();
  });
  bench('recolour two blocks', () => {
    const blocks = store.active()!.doc.blocks;
    store.setSelection([blocks[1]!.id, blocks[2]!.id]);
    store.recolorSelected(step++ % 2 ? '#112233' : '#445566');
  });
  bench('move every block by 0.5 mm', () => {
    store.moveBlocks(
      store.active()!.doc.blocks.map((b) => b.id),
      step++ % 2 ? -0.5 : 0.5,
      0,
    );
  });
  bench('one 16x player frame', () => {
    if (!player.state.playing) player.play(clock);
    player.tick((clock += 16));
  });
});
