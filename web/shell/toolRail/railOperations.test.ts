// The rail's boolean and knock-out buttons over the real operations.
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { projectWith, square, useTestEngine } from '../../document/testing/fixtures';
import type { ObjectEditSet } from '../../document/edits/editSets';
import { runBoolean, runKnockout } from './railOperations';

beforeAll(useTestEngine);

function store(ids: string[]) {
  const project = projectWith([square('a', 0, 0, 10), square('b', 5, 5, 10), square('far', 50, 50, 5)]);
  const applied: ObjectEditSet[] = [];
  return { s: { get: () => ({ project, selection: ids }) as never, applyObjectEdits: (e: ObjectEditSet) => void applied.push(e) }, applied };
}
const t = (key: string, vars?: Record<string, unknown>) => (vars ? `${key} ${JSON.stringify(vars)}` : key);

describe('the rail operations', () => {
  it.each([
    ['a union of two overlapping squares', ['a', 'b'], 'union', 1, ['ok', 'objlist.boolDone {"op":"objlist.op.union"}']],
    ['an intersection of squares apart', ['a', 'far'], 'intersect', 0, ['err', 'objlist.boolEmpty']],
    ['one object', ['a'], 'difference', 0, ['err', 'objlist.needTwo']],
  ] as const)('%s', (_, ids, op, edits, toast) => {
    const { s, applied } = store([...ids]);
    const notify = vi.fn();
    runBoolean(s, op, notify, t);
    expect(applied).toHaveLength(edits);
    expect(notify).toHaveBeenCalledWith(...toast);
  });

  it('knocks out the lower square and says when nothing overlaps', () => {
    const overlap = store(['a', 'b']);
    const notify = vi.fn();
    runKnockout(overlap.s, notify, t);
    expect(overlap.applied).toHaveLength(1);
    expect(notify.mock.calls[0]![0]).toBe('ok');
    const apart = store(['a', 'far']);
    runKnockout(apart.s, notify, t);
    expect(notify).toHaveBeenLastCalledWith('ok', 'objlist.knockoutNone');
  });
});
