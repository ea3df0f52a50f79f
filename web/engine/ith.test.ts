import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import { instantiateEngine, type EngineModule } from './engine';
import { rectanglePath, translatePath } from './geometry';
import {
  AVAILABLE_ITH_KINDS,
  autoOpenings,
  carryIthParams,
  installIthEngine,
  ithTemplate,
  unavailableIthObject,
  withAutoOpenings,
  type IthKind,
  type IthRecord,
} from './ith';

const wasmPath = fileURLToPath(new URL('../../build/wasm/engine/wasm/tessaline-engine.wasm', import.meta.url));

let engine: EngineModule;
beforeAll(async () => {
  engine = await instantiateEngine(new WebAssembly.Module(readFileSync(wasmPath)));
  installIthEngine(engine);
});

describe('available kinds', () => {
  it('are the kinds the engine stitches, so the page refuses exactly what the engine would', () => {
    const kinds: IthKind[] = ['turn-flat', 'turn-filled', 'raw-edge', 'envelope', 'zip-pouch'];
    const snap = { maxSatinStitchMm: 8, runningDynamicStrength: 4, trimThresholdMm: 8, tieStitchMm: 0.7, machineSpeedSpm: 600 };
    for (const kind of kinds) {
      const object = {
        id: 'o',
        name: 'O',
        colorId: 'c',
        visible: true,
        path: rectanglePath(0, 0, 100, 60),
        params: { ...ithTemplate(rectanglePath(0, 0, 100, 60)), kind },
      };
      const reply = engine.dispatchJob(JSON.stringify({ kind: 'live-bake', snap, objects: [object] }));
      const refused = !reply.ok && reply.detail === 'ith.error.unavailable';
      expect({ kind, refused }).toEqual({ kind, refused: !AVAILABLE_ITH_KINDS.includes(kind) });
      expect({ kind, refused: unavailableIthObject([object]) === object }).toEqual({ kind, refused });
      expect(unavailableIthObject([{ ...object, visible: false }])).toBeUndefined();
    }
  });
});

const lowerEdgeMiddle = { ring: 0, position: 0.65625, lengthMm: 30, purpose: 'turn' };

describe('templates and openings through the binding', () => {
  it('gives a 100 x 60 mm turn-flat rectangle one 30 mm opening in the middle of its lower long edge', () => {
    const rect = rectanglePath(0, 0, 100, 60);
    expect(ithTemplate(rect).openings).toEqual([lowerEdgeMiddle]);
    expect(autoOpenings(rect)).toEqual([lowerEdgeMiddle]);
    expect(ithTemplate(rect, 'raw-edge').openings).toEqual([]);
    expect(() => ithTemplate(rect, 'pillow' as never)).toThrow(expect.objectContaining({ code: 'model.invalid' }));
  });

  it('fills only an empty opening list and keeps the record otherwise', () => {
    const rect = rectanglePath(0, 0, 100, 60);
    const t = ithTemplate(rect);
    expect(withAutoOpenings(rect, t)).toBe(t);
    const emptied: IthRecord = { ...t, openings: [] };
    const filled = withAutoOpenings(rect, emptied);
    expect(filled.openings).toEqual([lowerEdgeMiddle]);
    expect(filled.steps).toBe(t.steps);
  });
});

describe('carryIthParams', () => {
  const before = rectanglePath(0, 0, 100, 60);
  let params: IthRecord;
  let object: { id: string; path: typeof before; params: IthRecord };
  beforeAll(() => {
    params = { ...ithTemplate(before), envelope: { start: { x: 0, y: 30 }, end: { x: 100, y: 30 }, overlapMm: 20, hemMm: 10 } };
    object = { id: 'a', path: before, params };
  });

  it('moves the points by the affine between the outlines and keeps the other records', () => {
    const next = { ...object, path: translatePath(before, 10, 5) };
    const carried = carryIthParams(object, next);
    expect(carried.path).toBe(next.path);
    const moved = carried.params as IthRecord;
    expect(moved.envelope).toEqual({ start: { x: 10, y: 35 }, end: { x: 110, y: 35 }, overlapMm: 20, hemMm: 10 });
    expect(moved.openings).toEqual([lowerEdgeMiddle]);
    expect(moved.steps).toBe(params.steps);
  });

  // The lower right corner pulled 20 mm out: no affine takes the old outline onto this one.
  const edited = {
    subpaths: [{ ...before.subpaths[0]!, anchors: before.subpaths[0]!.anchors.map((a, i) => (i === 2 ? { ...a, p: { x: 120, y: 60 } } : a)) }],
  };

  it('moves the points by a given point function, and the remembered ITH record with them', () => {
    const byMode = { ...object, params: { mode: 'running' }, paramsByMode: { ith: params } };
    const next = { ...byMode, path: edited };
    const carried = carryIthParams(byMode, next, (p) => ({ x: p.x, y: p.y + 2 }));
    expect(carried.params).toBe(next.params);
    const moved = carried.paramsByMode.ith as IthRecord;
    expect(moved.envelope).toMatchObject({ start: { x: 0, y: 32 }, end: { x: 100, y: 32 } });
    // (50, 62) projects back onto the lower edge at (50, 60).
    const slanted = Math.sqrt(20 * 20 + 60 * 60);
    expect((moved.openings as { position: number }[])[0]!.position).toBeCloseTo((100 + slanted + 70) / (100 + slanted + 120 + 60), 12);
  });

  it('gives back the new object itself when nothing is carried', () => {
    const running = { ...object, params: { mode: 'running' } };
    const cases = [
      { name: 'same outline', from: object, next: { ...object } },
      { name: 'params replaced', from: object, next: { ...object, path: translatePath(before, 1, 0), params: { ...params } } },
      { name: 'not in-the-hoop', from: running, next: { ...running, path: translatePath(before, 1, 0) } },
      { name: 'no affine and no point function', from: object, next: { ...object, path: edited } },
    ];
    for (const c of cases) expect(carryIthParams<typeof c.from>(c.from, c.next), c.name).toBe(c.next);
  });
});
