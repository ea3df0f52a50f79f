import { beforeAll, describe, expect, it } from 'vitest';
import { placeBastingFrame } from './bastingFrame';
import { pathBounds } from '../paths/paths';
import { ids, projectWith, square, useTestEngine } from '../testing/fixtures';

beforeAll(useTestEngine);

const running = { mode: 'running', stitchLenMm: 3 } as const;

describe('basting frame', () => {
  it('is 8 mm larger than the stitched design on each side and always comes first', () => {
    const p = projectWith([square('a', 0, 0), square('b', 20, 10), square('hidden', 100, 100, 10, { visible: false })]);
    const r = placeBastingFrame(p, 'Frame', running)!;
    const frame = r.project.objects[0]!;
    expect(pathBounds(frame.path)).toEqual({ minX: -8, minY: -8, maxX: 38, maxY: 28 });
    expect(frame.params).toEqual({ mode: 'running', basting: true, stitchLenMm: 3 });
    expect(r.selection).toEqual([frame.id]);
  });

  it('updates an existing frame in place of a new one, and does nothing when it already fits', () => {
    const placed = placeBastingFrame(projectWith([square('a', 0, 0)]), 'Frame', running)!.project;
    const moved = { ...placed, objects: [...placed.objects.slice(1), { ...placed.objects[0]!, groupId: 'g' }] };
    const again = placeBastingFrame(moved, 'Other', running)!.project;
    expect(ids(again)).toEqual([placed.objects[0]!.id, 'a']);
    expect(again.objects[0]!.groupId).toBeUndefined();
    expect(placeBastingFrame(again, 'Frame', running)).toBeNull();
    expect(placeBastingFrame(projectWith([]), 'Frame', running)).toBeNull();
  });
});
