import { describe, expect, it } from 'vitest';
import type { Project } from '../../document/model';
import { checksHeat, checksHeatShown, createCheckCache, problemsOf } from './checkResults';

describe('check results', () => {
  it('are kept per project value and bad-angle setting', () => {
    const cache = createCheckCache();
    const project = { designName: 'Rose' } as Project;
    const strict = { enabled: true, fromDeg: 80, toDeg: 100 };
    const off = { ...strict, enabled: false };
    const found = problemsOf([{ severity: 'warn', messageKey: 'check.badAngle', objectId: 'a' }, { nonsense: 1 }]);
    cache.put(project, strict, found);
    expect(cache.get(project, off)).toBeUndefined();
    cache.put(project, off, []);
    expect(cache.get(project, { ...strict })).toBe(found);
    expect(found).toHaveLength(1);
    expect(cache.get({ ...project }, strict)).toBeUndefined();
  });
});

describe('the checks heat switch', () => {
  it('shows the canvas heat only while the panel is open and the switch is on', () => {
    const shown: boolean[] = [];
    const stop = checksHeatShown.subscribe((on) => shown.push(on));
    checksHeat.setSwitch(true);
    checksHeat.setPanelOpen(true);
    checksHeat.setPanelOpen(false);
    stop();
    checksHeat.setSwitch(false);
    expect(shown).toEqual([false, true, false]);
  });
});
