import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { resetDerivedRules } from '../../document/derivedRules';
import { deriveFillGuide } from '../../document/paths/fillGuides';
import { stitchFootprint } from '../../document/footprints';
import type { ShapeGenerator } from '../../document/model';
import { flattenPath, pathBounds } from '../../document/paths/paths';
import { loadTestEngine } from '../../document/testing/engine';
import { FILL, object, projectWith, rectPath, testSettings } from '../../document/testing/fixtures';
import { MemoryBudget } from '../../engine/memoryBudget';
import { createPlanProvider } from './planProvider';
import { followTabChanges, wireEngine } from './engineWiring';
import { createProjectStore } from '../project/projectStore';
import { settingsSnapshot } from '../settings/settingsStore';

beforeAll(async () => wireEngine(await loadTestEngine(), { snapshot: () => settingsSnapshot(testSettings) }));
afterAll(resetDerivedRules);

const store = () => createProjectStore({ settings: () => testSettings });
const testPlans = () => createPlanProvider({ budget: new MemoryBudget(1 << 30), snapshot: () => settingsSnapshot(testSettings) });

describe('after start-up the commit step and the services use the real rules', () => {
  it('a shape generator edit rebuilds its object from the new outline', () => {
    const s = store();
    const shape: ShapeGenerator = {
      kind: 'shape',
      shape: 'ellipse',
      box: { x: 0, y: 0, w: 10, h: 10 },
      params: {},
      colorId: testSettings.defaultPalette[0]!.id,
      stitch: { mode: 'running', stitchLenMm: 2.5 },
      name: 'Ellipse',
    };
    s.addShape(shape);
    const [made] = s.get().project.objects;
    expect(made?.genId).toBeDefined();
    expect(pathBounds(made!.path)).toMatchObject({ minX: 0, maxX: 10 });

    s.editGenerator(made!.genId!, { box: { x: 0, y: 0, w: 30, h: 10 } });
    const [edited] = s.get().project.objects;
    expect(edited!.id).toBe(made!.id);
    expect(pathBounds(edited!.path).maxX).toBeCloseTo(30, 6);
  });

  it('a footprint is the extent of the object’s stitches, not of its path', () => {
    // Pull compensation widens the fill's rows beyond the outline.
    const fill = object('f', rectPath(0, 0, 10, 10), { params: { ...FILL, pullCompMm: 0.5 } });
    const footprint = stitchFootprint(fill);
    expect(footprint.minX).toBeLessThan(-0.2);
    expect(footprint.maxX).toBeGreaterThan(10.2);
  });

  it('a long band derives its fill guide along its centre line', () => {
    const derived = deriveFillGuide(flattenPath(rectPath(0, 0, 60, 6), 0.1));
    expect(derived.ok).toBe(true);
    if (derived.ok) expect(derived.lengthMm).toBeGreaterThan(40);
  });

  it('mirroring a selection through the store creates its copy', () => {
    const s = store();
    s.openProjectInNewTab(projectWith([object('a', rectPath(5, 0, 10, 10))]));
    s.addSymmetryAxis('Axis');
    const axisId = Object.keys(s.get().project.symmetryAxes!)[0]!;
    s.linkSymmetry(axisId, ['a']);
    expect(s.get().project.objects).toHaveLength(2);
  });

  it('switching tabs empties the geometry caches', () => {
    const s = store();
    const stop = followTabChanges(s, testPlans);
    const path = rectPath(0, 0, 5, 5);
    const first = flattenPath(path, 0.1);
    expect(flattenPath(path, 0.1)).toBe(first);
    s.setDesignName('still the same tab');
    expect(flattenPath(path, 0.1)).toBe(first);
    s.newTab();
    expect(flattenPath(path, 0.1)).not.toBe(first);
    stop();
  });

  it('the plan caches follow the tabs: the active tab’s entries are kept first, a closed tab’s are freed', () => {
    const s = store();
    const plans = testPlans();
    const stop = followTabChanges(s, () => plans);
    const first = s.get().activeTabId;
    s.newTab();
    const second = s.get().activeTabId;
    const p = s.get().project;
    const small = { stitches: [] };
    const large = { stitches: Array.from({ length: 10 }, (_, i) => ({ x: i, y: i, cmd: 'stitch' })) };
    plans.slotPut('plan', first, p, undefined, 'k', large);
    plans.slotPut('plan', second, p, undefined, 'k', small);
    const activeBytes = () => plans.budget.stats().activeBytes;
    const smallBytes = activeBytes();
    const largeBytes = plans.budget.stats().inactiveBytes;
    expect(0 < smallBytes && smallBytes < largeBytes).toBe(true);
    s.switchTab(first);
    expect(activeBytes()).toBe(largeBytes);

    s.closeTab(second);
    expect(plans.slotGet('plan', second, p, undefined, 'k')).toBeUndefined();
    expect(plans.slotGet('plan', first, p, undefined, 'k')).toBeDefined();
    expect(plans.budget.stats()).toMatchObject({ entries: 1, activeBytes: largeBytes });
    stop();
  });
});
