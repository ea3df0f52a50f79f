// The canvas tools under load: a pointer move to its preview while 500
// selected objects move and while one anchor of a 2,000-anchor path is
// dragged (target: well under 16 ms per move), the commit on release, and a
// knife path cut across 200 objects.
import { bench, describe } from 'vitest';
import { knifePathCut } from '../../document/booleans';
import type { DesignObject } from '../../document/model';
import { object, useTestEngine } from '../../document/testing/fixtures';
import { toolHarness } from './testing';

await useTestEngine();

const corner = (x: number, y: number) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });

/** 500 traced-looking outlines of 200 anchors each on a 25 x 20 grid. */
function traced(index: number): DesignObject {
  const cx = (index % 25) * 8 - 100,
    cy = Math.floor(index / 25) * 8 - 80;
  const anchors = Array.from({ length: 200 }, (_, k) => {
    const t = (k / 200) * 2 * Math.PI;
    const r = 3 + 0.5 * Math.sin(7 * t);
    return corner(cx + r * Math.cos(t), cy + r * Math.sin(t));
  });
  return object(`o${index}`, { subpaths: [{ closed: true, anchors }] });
}
const hoop = { hoop: { name: 'L', widthMm: 300, heightMm: 300 } };
const many = Array.from({ length: 500 }, (_, i) => traced(i));

describe('select tool: 500 selected objects', () => {
  const h = toolHarness('select', many, { selection: many.map((o) => o.id), project: hoop });
  h.down(-100 + 3, -80);
  h.move(-90, -75);
  let k = 0;
  bench('pointer move to preview (snapping on)', () => {
    k = (k + 1) % 200;
    h.move(-90 + k * 0.1, -75 + k * 0.05);
  });
  const g = toolHarness('select', many, { selection: many.map((o) => o.id), project: hoop });
  let back = false;
  bench(
    'release: the move committed in one undo step',
    () => {
      // Grab an anchor of the first outline (where it lies now) and move everything 10 mm right, then back.
      const at = g.objects()[0]!.path.subpaths[0]!.anchors[0]!.p;
      const d = back ? -10 : 10;
      g.down(at.x, at.y);
      g.move(at.x + d / 2, at.y);
      g.move(at.x + d, at.y);
      g.up(at.x + d, at.y);
      back = !back;
    },
    { iterations: 20 },
  );
});

describe('node tool: one anchor of a 2,000-anchor path', () => {
  const anchors = Array.from({ length: 2000 }, (_, k) => {
    const t = (k / 2000) * 2 * Math.PI;
    return corner(40 * Math.cos(t), 40 * Math.sin(t));
  });
  const h = toolHarness('node', [object('big', { subpaths: [{ closed: true, anchors }] }), ...many.slice(0, 100)], { selection: ['big'], project: hoop });
  h.down(40, 0);
  h.move(42, 1);
  let k = 0;
  bench('pointer move to preview (node snapping on)', () => {
    k = (k + 1) % 200;
    h.move(42 + k * 0.05, 1 + k * 0.02);
  });
});

describe('knife path', () => {
  const cutter = object(
    'cutter',
    { subpaths: [{ closed: false, anchors: [corner(-110, -50), corner(110, 30)] }] },
    { params: { mode: 'running', stitchLenMm: 2.5 } },
  );
  const rows = many.slice(0, 200);
  bench(
    'a line across 200 objects',
    () => {
      knifePathCut([...rows, cutter], 'cutter');
    },
    { iterations: 3 },
  );
});
