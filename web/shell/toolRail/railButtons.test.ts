// When the rail's actions are enabled, and where the shape flyout opens.
import { describe, expect, it } from 'vitest';
import { flyoutTop, mirrorAxis, railActions, toolKeyText, type RailSelection } from './railButtons';

const enabled = (s: RailSelection) => Object.fromEntries(railActions(s).map((a) => [a.id, a.enabled]));

describe('railActions', () => {
  it('needs two objects for booleans and knockout, unless the one object is in a group', () => {
    expect(enabled({ selected: 1, singleInGroup: false, openPathSelected: false })).toMatchObject({ 'bool-union': false, knockout: false, mirrorH: true });
    expect(enabled({ selected: 1, singleInGroup: true, openPathSelected: false })).toMatchObject({ 'bool-union': false, knockout: true });
    expect(enabled({ selected: 0, singleInGroup: false, openPathSelected: false })).toMatchObject({ applique: false, mirrorV: false });
  });

  it('disables only union for an open path and says why', () => {
    const actions = railActions({ selected: 2, singleInGroup: false, openPathSelected: true });
    expect(actions.find((a) => a.id === 'bool-union')).toEqual({ id: 'bool-union', enabled: false, reason: 'objlist.unionOpen' });
    expect(actions.filter((a) => a.id.startsWith('bool-') && a.enabled).map((a) => a.id)).toEqual(['bool-difference', 'bool-intersect', 'bool-exclude']);
  });
});

describe('mirrorAxis', () => {
  it.each([
    ['mirrorH', 0, 'horizontal'],
    ['mirrorV', 0, 'vertical'],
    ['mirrorH', 1, 'vertical'],
    ['mirrorV', 1, 'horizontal'],
    ['mirrorH', 2, 'horizontal'],
    ['mirrorH', 3, 'vertical'],
    ['mirrorV', -1, 'horizontal'],
  ] as const)('%s after %i quarter turns flips the design %s', (action, turns, axis) => expect(mirrorAxis(action, turns)).toBe(axis));
});

describe('flyoutTop', () => {
  it.each([
    ['beside the button', 200, 900, 200],
    ['340 pixels above the lower edge of a short window', 500, 600, 260],
    ['never above 8 pixels', 2, 900, 8],
    ['8 pixels in a window too short for both', 100, 300, 8],
  ])('%s', (_, top, height, expected) => expect(flyoutTop(top, height)).toBe(expected));
});

describe('toolKeyText', () => {
  it.each([
    ['select', '1'],
    ['knife', '9 / K'],
    ['shape', '5'],
  ])('%s shows %s', (id, text) => expect(toolKeyText(id)).toBe(text));
});
