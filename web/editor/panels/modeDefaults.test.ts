// The fresh parameters of a mode an object has not had before: fill from the
// settings' fill defaults, satin without auto density and with its width
// kept within 1..8 mm, manual with tie and split long stitches on (kept by
// leaving the keys out), appliqué with the thread colour as its fabric.
import { describe, expect, it } from 'vitest';
import { object, projectWith, rectPath } from '../../document/testing/fixtures';
import { settingsStore } from '../../stores/settings/settingsStore';
import { defaultsFor } from './modeDefaults';

const project = projectWith([]);
const thread = project.palette[0]!;
const box = object('a', rectPath(0, 0, 20, 20), { colorId: thread.id });
const fresh = defaultsFor(project);

describe('the defaults of a new stitch mode', () => {
  it("takes a fill from the settings' fill defaults", () => {
    settingsStore().patch('fill', { spacingMm: 0.33 });
    expect(fresh('fill', box)).toMatchObject({ mode: 'fill', spacingMm: 0.33 });
  });

  it.each([
    [12, 8],
    [0.5, 1],
    [3, 3],
  ])('takes a satin of width %s mm as %s mm, without auto density', (width, shown) => {
    settingsStore().patch('satin', { widthMm: width, autoDensity: true } as never);
    const satin = fresh('satin', box) as unknown as Record<string, unknown>;
    expect(satin).toMatchObject({ mode: 'satin', widthMm: shown });
    expect(satin).not.toHaveProperty('autoDensity');
  });

  it('gives a manual object tie and split long stitches, by leaving the keys out', () => {
    expect(fresh('manual', box)).toEqual({ mode: 'manual' });
  });

  it("gives an appliqué the object's thread colour as its fabric", () => {
    expect(fresh('applique', box)).toMatchObject({ mode: 'applique', fabricHex: thread.hex });
    expect(fresh('none', box)).toEqual({ mode: 'none' });
  });
});
