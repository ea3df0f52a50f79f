import { describe, expect, it } from 'vitest';
import type { Project } from '../../document/model';
import { createCheckCache, problemsOf } from './checkResults';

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
