import { beforeAll, describe, expect, it } from 'vitest';
import type { RunningParams } from '../params';
import { createRedwork, dissolveRedwork } from './redwork';
import { ids, line, projectWith, useTestEngine } from '../testing/fixtures';

beforeAll(useTestEngine);

const P = (x: number, y: number) => ({ x, y });
const lineOf = (id: string, y: number, colorId: string, route?: 'redwork') =>
  line(id, [P(0, y), P(10, y)], { colorId, params: { mode: 'running', stitchLenMm: 2.5, bean: true, ...(route && { route }) } });
const options = { name: 'Redwork', gapMm: 3, stitchLenMm: 0.5 };

describe('redwork', () => {
  it('merges three lines of two colours into two redwork objects; the first of each colour keeps its id', () => {
    const p = projectWith([lineOf('a', 0, 'red'), lineOf('b', 5, 'blue'), lineOf('c', 10, 'red')]);
    const r = createRedwork(p, ['a', 'b', 'c'], options);
    if (!r || !('project' in r)) throw new Error('not made');
    expect(ids(r.project)).toEqual(['a', 'b']);
    const a = r.project.objects[0]!;
    expect(a.path.subpaths).toHaveLength(2);
    expect(a.params).toEqual({ mode: 'running', stitchLenMm: 1, route: 'redwork', redworkGapMm: 1, style: 'plain' });
    expect(r.selection).toEqual(['a', 'b']);
  });

  it.each<[string, () => ReturnType<typeof createRedwork>, unknown]>([
    ['a single line already in redwork route does nothing', () => createRedwork(projectWith([lineOf('a', 0, 'red', 'redwork')]), ['a'], options), null],
    ['an unknown id does nothing', () => createRedwork(projectWith([lineOf('a', 0, 'red')]), ['a', 'x'], options), null],
    [
      'a symmetric line is refused',
      () => createRedwork(projectWith([lineOf('a', 0, 'red'), { ...lineOf('b', 0, 'red'), symmetry: { linkId: 'L', sourceId: 'b', variant: 0 } }]), ['a', 'b'], options),
      { refused: 'symmetry.dissolveFirst' },
    ],
  ])('%s', (_n, run, expected) => {
    expect(run()).toEqual(expected);
  });

  it('dissolves a redwork object into one numbered running line per sub-path', () => {
    const made = createRedwork(projectWith([lineOf('a', 0, 'red'), lineOf('c', 10, 'red')]), ['a', 'c'], options);
    if (!made || !('project' in made)) throw new Error('not made');
    const r = dissolveRedwork(made.project, ['a'], 'Line');
    if (!r || !('project' in r)) throw new Error('not dissolved');
    expect(r.project.objects.map((o) => o.name)).toEqual(['Line 1', 'Line 2']);
    expect(r.project.objects[0]!.id).toBe('a');
    expect((r.project.objects[1]!.params as RunningParams).route).toBeUndefined();
    expect(dissolveRedwork(projectWith([lineOf('a', 0, 'red')]), ['a'], 'Line')).toBeNull();
  });
});
