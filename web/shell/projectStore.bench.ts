// Commit latency on a typical traced design: 500 objects of 200 anchors each.
// A gesture commits once at its end, so each of these must stay well inside
// one frame (16 ms).
import { bench, describe } from 'vitest';
import type { DesignObject } from '../document/model';
import { FILL, object, projectWith, testSettings, useTestEngine } from '../document/testing/fixtures';
import { createProjectStore } from './projectStore';

await useTestEngine();

function traced(index: number): DesignObject {
  const cx = (index % 25) * 8 - 100, cy = Math.floor(index / 25) * 8 - 80;
  const anchors = Array.from({ length: 200 }, (_, k) => {
    const t = (k / 200) * 2 * Math.PI;
    const r = 3 + 0.5 * Math.sin(7 * t);
    return { p: { x: cx + r * Math.cos(t), y: cy + r * Math.sin(t) }, hIn: null, hOut: null, smooth: false };
  });
  return object(`o${index}`, { subpaths: [{ closed: true, anchors }] });
}

const store = createProjectStore({ settings: () => testSettings });
store.openProjectInNewTab(projectWith(Array.from({ length: 500 }, (_, i) => traced(i)), { hoop: { name: 'L', widthMm: 300, heightMm: 300 } }));
const all = store.get().project.objects.map((o) => o.id);
let step = 0;

describe('commit latency, 500 objects × 200 anchors', () => {
  bench('move all objects', () => {
    store.setSelection(all);
    store.translateSelection(step++ % 2 === 0 ? 0.5 : -0.5, 0);
  });
  bench('change one object’s parameters', () => {
    store.updateParams('o250', { ...FILL, spacingMm: step++ % 2 === 0 ? 0.3 : 0.4 });
  });
  bench('undo and redo', () => {
    store.undo();
    store.redo();
  });
  // The floor of any move: the new anchor records themselves. They are kept,
  // as a project keeps them: records that nobody keeps are optimised away or
  // die young and cost next to nothing, which no real move enjoys.
  let kept: unknown;
  bench('reference: 100,000 moved anchor records', () => {
    kept = store.get().project.objects.map((o) => o.path.subpaths.map((s) => s.anchors.map((a) => ({ ...a, p: { x: a.p.x + 1, y: a.p.y } }))));
  });
});
