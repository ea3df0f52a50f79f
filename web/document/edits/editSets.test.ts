import { beforeAll, describe, expect, it } from 'vitest';
import { applyObjectEdits } from './editSets';
import { ids, projectWith, rectPath, square, useTestEngine } from '../testing/fixtures';

beforeAll(useTestEngine);

describe('edit sets', () => {
  const p = () => projectWith([square('a', 0, 0), square('b', 20, 0), square('c', 40, 0, 10, { genId: 'G' })]);

  it.each<[string, Parameters<typeof applyObjectEdits>[1], string[]]>([
    ['slotted objects take the removed object’s place', { remove: ['b'], add: [square('n', 0, 0)], addSlot: { n: 'b' } }, ['a', 'n', 'c']],
    ['others go to the first removed object’s place', { remove: ['a', 'b'], add: [square('n', 0, 0)] }, ['n', 'c']],
    ['without removals to the end', { add: [square('n', 0, 0)] }, ['a', 'b', 'c', 'n']],
    ['with addAtBottom to the very beginning', { remove: ['b'], add: [square('n', 0, 0)], addAtBottom: true }, ['n', 'a', 'c']],
  ])('%s', (_n, edits, order) => {
    const r = applyObjectEdits(p(), edits);
    if (!r || !('project' in r)) throw new Error('not applied');
    expect(ids(r.project)).toEqual(order);
    expect(r.selection).toEqual(['n']);
  });

  it('updates outlines, detaching them from their generator, and keeps other objects by reference', () => {
    const before = p();
    const r = applyObjectEdits(before, { update: [{ id: 'c', path: rectPath(0, 0, 1, 1) }], select: ['c', 'gone'] });
    if (!r || !('project' in r)) throw new Error('not applied');
    expect(r.project.objects[2]!.genId).toBeUndefined();
    expect(r.project.objects[0]).toBe(before.objects[0]);
    expect(r.selection).toEqual(['c']);
  });

  it('refuses to remove or add while touching a symmetric object', () => {
    const sym = projectWith([square('s', 0, 0, 10, { symmetry: { linkId: 'L', sourceId: 's', variant: 0 } })]);
    expect(applyObjectEdits(sym, { remove: ['s'] })).toEqual({ refused: 'symmetry.dissolveFirst' });
    expect(applyObjectEdits(sym, { update: [{ id: 's', path: rectPath(0, 0, 2, 2) }] })).not.toBeNull();
  });
});
