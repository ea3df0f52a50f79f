import { beforeAll, describe, expect, it } from 'vitest';
import type { Project } from '../document/model';
import { FILL, projectWith, square, testSettings, useTestEngine } from '../document/testing/fixtures';
import { createProjectStore } from './project/projectStore';
import { collectGarbage } from '../platform/testing/heldBytes';
import { historyBytes, MIN_KEPT_STEPS, pushStep, retainedBytes, type HistoryLimits } from './undoHistory';

beforeAll(useTestEngine);

/** Projects that differ only in a design name of `size` characters, so each step holds about 2·size bytes of its own. */
const base = projectWith([]);
const named = (i: number, size = 1000): Project => ({ ...base, designName: String(i).padEnd(size, '.') });

describe('the undo history under its step limit and memory budget', () => {
  it('drops the oldest steps past the budget, never the newest, and keeps at least the minimum', () => {
    const limits: HistoryLimits = { maxSteps: 100, minKept: 3, budgetBytes: 10_000 };
    const projects = Array.from({ length: 12 }, (_, i) => named(i));
    let past: readonly Project[] = [];
    for (let i = 1; i < projects.length; i++) past = pushStep(past, projects[i - 1]!, projects[i]!, limits);
    // Each step holds a little over 2,000 bytes: four fit the budget.
    expect(past).toEqual(projects.slice(7, 11));
    expect(historyBytes(past, projects[11]!)).toBeLessThanOrEqual(limits.budgetBytes);

    const huge = Array.from({ length: 8 }, (_, i) => named(i, 50_000));
    let kept: readonly Project[] = [];
    for (let i = 1; i < huge.length; i++) kept = pushStep(kept, huge[i - 1]!, huge[i]!, limits);
    expect(kept).toEqual(huge.slice(4, 7));
  });

  // The first cost cache held each step's newer neighbour: from the saved
  // project on, every project ever committed stayed reachable.
  it('lets a dropped step go: no cache keeps it alive', async () => {
    const limits: HistoryLimits = { maxSteps: 3, minKept: 1, budgetBytes: Infinity };
    const saved = named(0);
    let dropped: WeakRef<Project> | null = null;
    let past: readonly Project[] = [];
    let present = saved;
    for (let i = 1; i <= 6; i++) {
      const next = named(i);
      past = pushStep(past, present, next, limits);
      if (i === 2) dropped = new WeakRef(next);
      present = next;
    }
    expect(past).not.toContain(dropped!.deref());
    await new Promise((resolve) => setTimeout(resolve, 0));
    collectGarbage();
    expect(dropped!.deref()).toBeUndefined();
    expect(saved.designName).toBe(named(0).designName);
  });

  it('counts only what a step does not share with its newer neighbour', () => {
    const objects = Array.from({ length: 50 }, (_, i) => square(`o${i}`, i * 12, 0));
    const before = projectWith(objects);
    const oneEdited = { ...before, objects: before.objects.map((o, i) => (i === 7 ? { ...o, params: { ...FILL, spacingMm: 0.3 } } : o)) };
    const inserted = { ...before, objects: [square('new', 0, 50), ...before.objects] };
    const allMoved = { ...before, objects: before.objects.map((o) => ({ ...o, path: square(o.id, 1, 1).path })) };
    expect(retainedBytes(before, before)).toBe(0);
    const oneParams = retainedBytes(before, oneEdited);
    // The edited object's record and its params, the project record and its list of 50: no outline.
    expect(oneParams).toBeGreaterThan(0);
    expect(oneParams).toBeLessThan(1024);
    // Objects matched by id after an insertion still share everything.
    expect(retainedBytes(before, inserted)).toBe(retainedBytes(before, { ...before, objects: [...before.objects] }));
    expect(retainedBytes(before, allMoved)).toBeGreaterThan(50 * retainedBytes(objects[0]!.path, null) * 0.9);
  });
});

describe('the store past its history budget', () => {
  const limits: HistoryLimits = { maxSteps: 100, minKept: MIN_KEPT_STEPS, budgetBytes: 40_000 };
  const storeWith = () => {
    const store = createProjectStore({ settings: () => testSettings, historyLimits: limits });
    store.openProjectInNewTab(projectWith(Array.from({ length: 20 }, (_, i) => square(`o${i}`, i * 12, 0))));
    store.setSelection(store.get().project.objects.map((o) => o.id));
    return store;
  };

  it('keeps the newest steps, and undo and redo give exactly the recorded states', () => {
    const store = storeWith();
    const states = [store.get().project];
    for (let i = 0; i < 30; i++) {
      store.translateSelection(1, 0);
      states.push(store.get().project);
    }
    const past = store.get().past;
    expect(past.length).toBeGreaterThanOrEqual(MIN_KEPT_STEPS);
    expect(past.length).toBeLessThan(30);
    expect(past).toEqual(states.slice(30 - past.length, 30));
    for (let i = past.length - 1; i >= 0; i--) {
      store.undo();
      expect(store.get().project).toBe(states[30 - past.length + i]);
    }
    expect(store.canUndo()).toBe(false);
    for (let i = 30 - past.length + 1; i <= 30; i++) {
      store.redo();
      expect(store.get().project).toBe(states[i]);
    }
  });

  it('never drops below the minimum, however large a step', () => {
    const store = createProjectStore({ settings: () => testSettings, historyLimits: { ...limits, budgetBytes: 1 } });
    for (let i = 0; i < 15; i++) store.setDesignName(`n${i}`);
    expect(store.get().past).toHaveLength(MIN_KEPT_STEPS);
  });

  it('stays dirty when the clean step was dropped, even undone as far as it goes', () => {
    const store = storeWith();
    expect(store.isDirty()).toBe(false);
    for (let i = 0; i < 30; i++) store.translateSelection(1, 0);
    while (store.canUndo()) store.undo();
    expect(store.isDirty()).toBe(true);
    expect(store.tabInfo()[1]!.dirty).toBe(true);
  });
});
