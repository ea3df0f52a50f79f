import { beforeAll, describe, expect, it } from 'vitest';
import { spreadPlan } from '../../document/edits/spread';
import { projectWith, square, useTestEngine } from '../../document/testing/fixtures';
import { createArrangement, linearPreview, spreadStatus, type LinearSession } from './arrangement';

beforeAll(useTestEngine);

const st = (project = projectWith([square('a', -20, -5), square('b', 10, -5)]), selection = ['a', 'b']) => ({
  project,
  selection,
  activeTabId: 't',
  activeTool: 'select',
});

describe('spread session', () => {
  it.each([
    { name: 'two apart', objects: [square('a', -20, -5), square('b', 10, -5)], first: 'spread.units', movable: true },
    { name: 'one centre', objects: [square('a', -5, -5), square('b', -5, -5)], first: 'spread.coincident', movable: false },
    { name: 'one unit', objects: [square('a', -5, -5)], first: 'spread.tooFew', movable: false },
  ])('$name: $first', ({ objects, first, movable }) => {
    const status = spreadStatus(
      spreadPlan(
        projectWith(objects),
        objects.map((o) => o.id),
      ),
    );
    expect(status.lines[0]!.key).toBe(first);
    expect(status.movable).toBe(movable);
  });

  it('names the units that cannot move', () => {
    const objects = [square('a', -20, -5), square('b', 10, -5), square('c', 0, 30, 5, { locked: true, name: 'Locked one' })];
    const { lines } = spreadStatus(spreadPlan(projectWith(objects), ['a', 'b', 'c']));
    expect(lines).toContainEqual({ key: 'spread.skipped', values: { names: 'Locked one' } });
  });

  it('keeps the amount within 0 and the limit, and ends when the selection changes', () => {
    const a = createArrangement();
    const start = st();
    a.startSpread(start);
    a.setPercent(10_000);
    expect(a.get()).toMatchObject({ kind: 'spread', percent: (a.get() as { plan: { maxPercent: number } }).plan.maxPercent });
    a.follow(start);
    expect(a.get()).not.toBeNull();
    a.follow({ ...start, selection: ['a'] });
    expect(a.get()).toBeNull();
  });

  // The session outlived the project editor when a stitch file opened, and
  // came back with its preview on returning.
  it('ends when a stitch-file tab opens, and watches only while a session runs', () => {
    const watching: (() => void)[] = [];
    let stopped = 0;
    const a = createArrangement({
      watchStitchTabs: (end) => {
        watching.push(end);
        return () => stopped++;
      },
    });
    a.startSpread(st());
    a.setPercent(20);
    a.startLinear(st());
    expect(watching).toHaveLength(1);
    watching[0]!();
    expect(a.get()).toBeNull();
    expect(stopped).toBe(1);
    a.startSpread(st());
    a.end();
    expect(watching).toHaveLength(2);
    expect(stopped).toBe(2);
  });
});

describe('linear arrangement', () => {
  const session = (grid: LinearSession['grid'], n = 1): LinearSession => ({
    kind: 'linear',
    project: projectWith(Array.from({ length: n }, (_, i) => square(`s${i}`, 0, 0))),
    selection: Array.from({ length: n }, (_, i) => `s${i}`),
    tabId: 't',
    tool: 'select',
    grid,
  });
  it.each([
    { name: '1 x 1 cannot apply', grid: { countX: 1, countY: 1, gapX: 0, gapY: 0 }, key: 'linear.summary', cells: 0, apply: false },
    { name: '3 x 2 with gaps', grid: { countX: 3, countY: 2, gapX: 2, gapY: 1 }, key: 'linear.summary', cells: 5, apply: true },
    { name: 'more cells than allowed', grid: { countX: 500, countY: 2, gapX: 0, gapY: 0 }, key: 'linear.limit', cells: 0, apply: false },
  ])('$name', ({ grid, key, cells, apply }) => {
    const p = linearPreview(session(grid), 0);
    expect(p.status.key).toBe(key);
    expect(p.cells).toHaveLength(cells);
    expect(p.canApply).toBe(apply);
  });

  it('sums the cells and the size: 3 squares of 10 mm with 2 mm gaps are 34 mm wide', () => {
    expect(linearPreview(session({ countX: 3, countY: 1, gapX: 2, gapY: 0 }), 0).status).toEqual({
      key: 'linear.summary',
      values: { n: 3, w: '34.0', h: '10.0' },
    });
  });

  it('refuses when the objects times the cells exceed 10,000', () => {
    const p = linearPreview(session({ countX: 100, countY: 2, gapX: 0, gapY: 0 }, 60), 0);
    expect(p.status.key).toBe('linear.limit');
  });
});
