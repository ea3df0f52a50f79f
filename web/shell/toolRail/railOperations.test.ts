// The rail's boolean and knock-out buttons over the real operations.
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { projectWith, square, useTestEngine } from '../../document/testing/fixtures';
import type { ObjectEditSet } from '../../document/edits/editSets';
import { runBoolean, runKnockout } from './railOperations';

beforeAll(useTestEngine);

/** A store over three squares; a refusing one keeps its project, as the store does for a refused edit set. */
function store(ids: string[], refuses = false) {
  let project = projectWith([square('a', 0, 0, 10), square('b', 5, 5, 10), square('far', 50, 50, 5)]);
  const applied: ObjectEditSet[] = [];
  const applyObjectEdits = (e: ObjectEditSet) => {
    applied.push(e);
    if (!refuses) project = { ...project };
  };
  return { s: { get: () => ({ project, selection: ids }) as never, applyObjectEdits }, applied };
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

  // A union the store refused (a mirrored object) still said it was applied.
  it('says nothing of an edit set the store refused', () => {
    const notify = vi.fn();
    runBoolean(store(['a', 'b'], true).s, 'union', notify, t);
    runKnockout(store(['a', 'b'], true).s, notify, t);
    expect(notify).not.toHaveBeenCalled();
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
