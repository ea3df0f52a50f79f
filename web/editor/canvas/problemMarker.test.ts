import { get } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { clearProblem, problemMarker, showProblem } from './problemMarker';

describe('the problem marker', () => {
  it('gets a new id for every problem shown, so the same place pings again; bad positions and clear hide it', () => {
    showProblem({ x: 3, y: -4 });
    const first = get(problemMarker)!;
    expect(first).toMatchObject({ x: 3, y: -4 });
    showProblem({ x: 3, y: -4 });
    expect(get(problemMarker)!.id).toBeGreaterThan(first.id);
    showProblem({ x: Number.NaN, y: 0 });
    expect(get(problemMarker)).toBeNull();
    showProblem({ x: 1, y: 1 });
    clearProblem();
    expect(get(problemMarker)).toBeNull();
  });
});
