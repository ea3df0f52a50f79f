// What a panel shows for a key the record leaves out must be what the engine
// sews: each object is compiled once without the key and once with the value
// the panel shows, and the stitches must be the same.
import { beforeAll, describe, expect, it } from 'vitest';
import type { StitchParams } from '../../document/model/params';
import { line, square } from '../../document/testing/fixtures';
import { loadTestEngine } from '../../document/testing/engine';
import type { EngineModule } from '../../engine/engine';
import { engineDefaults, snapOf } from '../../engine/defaults';
import { computeObjectStitches } from '../../engine/stitchJobs';
import { fieldsOf, shownChoice, shownNumber } from './paramFields';
import { sewnFanDensity } from './panelValues';

let engine: EngineModule;
beforeAll(async () => {
  engine = await loadTestEngine();
});
const snap = snapOf(engineDefaults);
const limits = { maxSatinStitchMm: snap.maxSatinStitchMm, runningDynamicStrength: snap.runningDynamicStrength };

// An open line for running and for a satin along a line (its cap, tilt and underlay matter
// there); a square for the rest (a satin's style matters on a closed shape).
const alongLine = (params: StitchParams) =>
  params.mode === 'running' || (params.mode === 'satin' && (params as { pathRole?: string }).pathRole === 'centerline');
const shapeFor = (params: StitchParams) =>
  alongLine(params)
    ? line(
        'a',
        [
          { x: 0, y: 0 },
          { x: 12, y: 4 },
          { x: 20, y: 0 },
          { x: 14, y: 10 },
          { x: 4, y: 2 },
        ],
        { params },
      )
    : square('a', 0, 0, 12, { params });
const sewn = (params: StitchParams) => computeObjectStitches(engine, shapeFor(params), snap);

function without(params: StitchParams, key: string): StitchParams {
  const { [key]: _gone, ...rest } = params as StitchParams & Record<string, unknown>;
  return rest as unknown as StitchParams;
}

// Records chosen so every left-out field is shown (and matters) in at least one of them.
const RECORDS: StitchParams[] = [
  { mode: 'fill', angleDeg: 30, spacingMm: 0.5, maxStitchLenMm: 3, pullCompMm: 0.1, pattern: 'lanes', underlay: 'zigzag' } as StitchParams,
  { mode: 'fill', angleDeg: 30, spacingMm: 0.5, maxStitchLenMm: 3, pullCompMm: 0.1, underlay: 'zigzag' } as StitchParams,
  { mode: 'fill', angleDeg: 30, spacingMm: 0.5, maxStitchLenMm: 3, pullCompMm: 0.1, pattern: 'satin', underlay: 'none' } as StitchParams,
  { mode: 'satin', widthMm: 3, spacingMm: 0.4, underlay: 'none', style: 'auto' } as StitchParams,
  { mode: 'satin', widthMm: 3, spacingMm: 0.4, underlay: 'none', style: 'auto', pathRole: 'centerline' } as StitchParams,
  { mode: 'running', stitchLenMm: 2, route: 'redwork' } as StitchParams,
  { mode: 'running', stitchLenMm: 2, style: 'hand' } as StitchParams,
  ...(['cross', 'rope', 'chain'] as const).map((style) => ({ mode: 'running', stitchLenMm: 2, style }) as StitchParams),
  { ...engineDefaults.applique } as StitchParams,
];

describe('the values panels show for keys a record leaves out', () => {
  it('are the ones the engine sews with, for every choice and number of every mode', () => {
    const checked: string[] = [];
    // The keys whose value changes the stitches of some record: a key that never does proves nothing above.
    const mattered = new Set<string>();
    const differs = (params: StitchParams, stitches: unknown) => JSON.stringify(sewn(params)) !== JSON.stringify(stitches);
    for (const record of RECORDS) {
      const fields = fieldsOf(record);
      const shown = (f: { shown?: (p: never) => boolean }, p: StitchParams) => !f.shown || f.shown(p as never);
      for (const field of fields.choices) {
        const bare = without(record, field.key);
        if (!shown(field, bare)) continue;
        checked.push(`${record.mode}.${field.key}`);
        const stitches = sewn(bare);
        expect(stitches.length, `${record.mode}.${field.key}`).toBeGreaterThan(2);
        expect(sewn({ ...bare, [field.key]: shownChoice(field, bare) } as StitchParams), `${record.mode}.${field.key}`).toEqual(stitches);
        const others = field.options(bare as never).filter((v: string) => v !== shownChoice(field, bare));
        if (others.some((v: string) => differs({ ...bare, [field.key]: v } as StitchParams, stitches))) mattered.add(`${record.mode}.${field.key}`);
      }
      for (const field of fields.numbers.filter((f) => f.fallback)) {
        const bare = without(record, field.key);
        if (!shown(field, bare)) continue;
        checked.push(`${record.mode}.${field.key}`);
        const value = shownNumber(field, bare, limits);
        expect(sewn({ ...bare, [field.key]: value } as StitchParams), `${record.mode}.${field.key}`).toEqual(sewn(bare));
        const { min, max } = field.range(bare as never, limits);
        const other = value + (max - min) / 4 <= max ? value + (max - min) / 4 : value - (max - min) / 4;
        if (differs({ ...bare, [field.key]: other } as StitchParams, sewn(bare))) mattered.add(`${record.mode}.${field.key}`);
      }
    }
    expect(new Set(checked)).toEqual(
      new Set([
        'fill.pattern',
        'fill.underlay',
        'fill.patternAngleDeg',
        'fill.pullCompPct',
        'fill.satinSplitMm',
        'satin.style',
        'satin.cap',
        'satin.underlay',
        'satin.tiltDeg',
        'satin.maxStitchLenMm',
        'running.route',
        'running.style',
        'running.dynamicStrength',
        'running.redworkGapMm',
        'running.handStrength',
        'running.styleWidthMm',
        'running.stylePitchMm',
        'applique.coverStitch',
        'applique.fabric',
      ]),
    );
    // Not shown by these records to change the stitches: the fabric texture is drawn, not sewn, and
    // the dynamic strength and the redwork gap leave this short line as it is. Their comparisons
    // above hold but prove little.
    expect([...new Set(checked)].filter((k) => !mattered.has(k))).toEqual(['running.dynamicStrength', 'running.redworkGapMm', 'applique.fabric']);
  });

  it('shows the fan density the direction lines are sewn with', () => {
    const fillAngleLines = [
      { start: { x: 0, y: 2 }, end: { x: 12, y: 4 } },
      { start: { x: 0, y: 10 }, end: { x: 12, y: 6 } },
    ];
    for (const pattern of ['standard', 'satin']) {
      const bare = { mode: 'fill', angleDeg: 0, spacingMm: 0.5, maxStitchLenMm: 3, pullCompMm: 0, underlay: 'none', pattern, fillAngleLines } as StitchParams;
      expect(sewn({ ...bare, fanDensity: sewnFanDensity(bare as never) } as StitchParams), pattern).toEqual(sewn(bare));
    }
  });
});
