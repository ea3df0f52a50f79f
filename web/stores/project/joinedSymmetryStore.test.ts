import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { resetDerivedRules } from '../../document/derivedRules';
import { joinedMembers } from '../../document/symmetry/joinedSymmetry';
import type { DesignObject, Project } from '../../document/model';
import type { FillParams } from '../../document/model/params';
import { mapPath } from '../../engine/geometry';
import { loadTestEngine } from '../../document/testing/engine';
import { FILL, object, projectWith, rectPath, testSettings } from '../../document/testing/fixtures';
import { wireEngine } from '../compute/engineWiring';
import { createProjectStore } from './projectStore';
import { settingsSnapshot } from '../settings/settingsStore';

beforeAll(async () => wireEngine(await loadTestEngine(), { snapshot: () => settingsSnapshot(testSettings) }));
afterAll(resetDerivedRules);

const axis = { id: 'ax', name: 'Axis', center: { x: 0, y: 0 }, angleDeg: 0, count: 3, visible: true, locked: false };
const members = (p: Project): DesignObject[] => joinedMembers(p, Object.keys(p.symmetryLinks ?? {})[0] ?? '');

describe('joined symmetry through the store', () => {
  it('draws in joined mode, edits every member through one, refuses a lone move and deletes the whole set', () => {
    const s = createProjectStore({ settings: () => testSettings });
    s.openProjectInNewTab(projectWith([], { symmetryAxes: { ax: axis } }));
    s.addObjects([object('sq', rectPath(4, 1, 2, 2))], 'ax', 0);
    const made = members(s.get().project);
    expect(made.map((o) => o.symmetry!.componentKey)).toEqual(['0#0', '1#0', '2#0', '3#0', '4#0', '5#0']);
    expect(s.get().selection).toEqual(['sq']);

    s.updateParams(made[3]!.id, { ...FILL, spacingMm: 0.5 });
    const edited = members(s.get().project);
    expect(edited.map((o) => o.id)).toEqual(made.map((o) => o.id));
    expect(edited.every((o) => (o.params as FillParams).spacingMm === 0.5)).toBe(true);

    const before = s.get().project;
    s.updateObject(made[1]!.id, { path: mapPath(made[1]!.path, (p) => ({ x: p.x + 5, y: p.y })) });
    expect(s.get().symmetryError).toBe('symmetry.joined.wholeOnly');
    expect(s.get().project).toBe(before);

    s.removeObjects([made[2]!.id]);
    expect(s.get().project.objects).toHaveLength(0);
    expect(s.get().project.symmetryLinks).toBeUndefined();
  });

  it('redraws the source and selects the members of the variant drawn in', () => {
    const s = createProjectStore({ settings: () => testSettings });
    s.openProjectInNewTab(projectWith([], { symmetryAxes: { ax: { ...axis, count: 1 } } }));
    s.addObjects([object('sq', rectPath(4, 1, 2, 2))], 'ax', 0);
    const linkId = Object.keys(s.get().project.symmetryLinks!)[0]!;
    s.editJoinedSource(linkId, rectPath(-3, -1, 6, 4), 1);
    const now = members(s.get().project);
    expect(now).toHaveLength(1);
    expect(now[0]!.symmetry!.variants).toEqual([0, 1]);
    expect(s.get().selection).toEqual([now[0]!.id]);
  });
});
