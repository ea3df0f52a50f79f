// The name nudge parks saves and exports of designs with the default name.
import { describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { createNameNudge } from './nameNudge';

describe('the name nudge', () => {
  it('asks for a name, applies it and runs the parked action', () => {
    const setName = vi.fn();
    const nudge = createNameNudge(setName);
    const action = vi.fn();
    nudge.runNamed(action, '  Neues Design ');
    expect(action).not.toHaveBeenCalled();
    expect(get(nudge.pending)).not.toBeNull();
    nudge.apply(' Rose ');
    expect(setName).toHaveBeenCalledWith('Rose');
    expect(action).toHaveBeenCalledOnce();
    expect(get(nudge.pending)).toBeNull();
  });

  it('asks no more once skipped, and never for other names or stitch tabs', () => {
    const nudge = createNameNudge(vi.fn());
    const action = vi.fn();
    nudge.runNamed(action, 'Rose');
    nudge.runNamed(action, 'Neues Design', true);
    expect(action).toHaveBeenCalledTimes(2);
    nudge.runNamed(action, 'Neues Design');
    nudge.skip();
    nudge.runNamed(action, 'Neues Design');
    expect(action).toHaveBeenCalledTimes(4);
  });
});
