// The fields of the generator panels as data: each shape kind's parameters
// (with the ranges the design model clamps them to, fractions shown as
// percent) and the fields of an existing pattern, so the panels only render
// lists and every value they commit is within the model's limits.
//
//   shapeFields(gen).map((f) => [f.key, f.min, f.max]);   // "inner" → 5..95 %
//   shapeParamsWith(gen, field, 40);                       // { ...gen.params, inner: 0.4 }
import type { Generator, PatternGenerator, Project, ShapeGenerator } from '../../document/model';
import { SHAPE_KINDS, trapezoidAngleRange } from '../../document/generators/shapes';

export interface GeneratorField {
  readonly key: string;
  readonly label: string;
  readonly min: number;
  readonly max: number;
  readonly step: number;
  readonly digits: number;
  readonly unit: '' | 'mm' | '°' | '%';
  /** The shown value is the stored one times this (100 for fractions shown as percent). */
  readonly scale: number;
  readonly hint?: string;
}

const percent = (key: string, lo: number, hi: number, hint?: string): GeneratorField => ({
  key,
  label: `shape.${key}`,
  min: lo * 100,
  max: hi * 100,
  step: 1,
  digits: 0,
  unit: '%',
  scale: 100,
  ...(hint && { hint }),
});
const degrees = (key: string, lo: number, hi: number, step: number, hint?: string): GeneratorField => ({
  key,
  label: `shape.${key}`,
  min: lo,
  max: hi,
  step,
  digits: 0,
  unit: '°',
  scale: 1,
  ...(hint && { hint }),
});

/** The model's limits of every shape parameter; "inner" and "thickness" differ for some kinds. */
function shapeField(kind: string, key: string, box: ShapeGenerator['box']): GeneratorField | null {
  switch (key) {
    case 'points':
      return { key, label: 'shape.points', min: 3, max: 24, step: 1, digits: 0, unit: '', scale: 1 };
    case 'radius':
      return percent(key, 0, 0.5);
    case 'inner':
      return percent(key, 0.05, 0.95);
    case 'thickness':
      return percent(key, 0.05, kind === 'bubble' ? 0.5 : 0.9);
    case 'phase':
      return percent(key, 0.01, 0.99, 'shape.phaseHint');
    case 'notch':
      return percent(key, 0, 0.65);
    case 'curve':
      return percent(key, 0, 1);
    case 'tipPosition':
      return percent(key, 0.05, 0.95);
    case 'bend':
      return percent(key, -1, 1);
    case 'sweep':
      return degrees(key, 1, 359, 5);
    case 'leftAngle':
    case 'rightAngle': {
      const range = trapezoidAngleRange(box);
      return degrees(key, Math.ceil(range.min), range.max, 1, 'shape.trapezoidHint');
    }
    default:
      return null;
  }
}

/** The fields of a shape generator's kind, in the order of its defaults; none for kinds without parameters. */
export function shapeFields(gen: ShapeGenerator): GeneratorField[] {
  const kind = SHAPE_KINDS.find((k) => k.shape === gen.shape);
  if (!kind) return [];
  return Object.keys(kind.defaults).flatMap((key) => shapeField(gen.shape, key, gen.box) ?? []);
}

/** The shown value of a shape parameter: the stored one, else the kind's default. */
export function shapeFieldValue(gen: ShapeGenerator, field: GeneratorField): number {
  const stored = gen.params[field.key] ?? SHAPE_KINDS.find((k) => k.shape === gen.shape)?.defaults[field.key] ?? field.min / field.scale;
  return Math.round(stored * field.scale * 1000) / 1000;
}

/** The shape parameters with one field set from its shown value. */
export function shapeParamsWith(gen: ShapeGenerator, field: GeneratorField, shown: number): Record<string, number> {
  const whole = field.key === 'points' ? Math.round(shown) : shown;
  return { ...gen.params, [field.key]: whole / field.scale };
}

const plain = (
  key: string,
  label: string,
  min: number,
  max: number,
  step: number,
  digits: number,
  unit: GeneratorField['unit'],
  hint?: string,
): GeneratorField => ({ key, label, min, max, step, digits, unit, scale: 1, ...(hint && { hint }) });

/** The number fields of an existing pattern: all patterns, then those of radial or path patterns. */
export function patternFields(gen: PatternGenerator): GeneratorField[] {
  const fields = [
    plain('count', 'props.pattern.count', 1, 500, 1, 0, '', gen.radial ? 'pattern.radial.countHint' : undefined),
    plain('motifSizeMm', 'props.pattern.size', 0.5, 200, 0.1, 1, 'mm'),
  ];
  if (gen.radial) {
    fields.push(plain('pivotX', 'pattern.radial.pivotX', -2000, 2000, 0.1, 1, 'mm'), plain('pivotY', 'pattern.radial.pivotY', -2000, 2000, 0.1, 1, 'mm'));
  }
  if (gen.pathId) {
    fields.push(
      plain('pathOffsetMm', 'props.pattern.offset', -50, 50, 0.1, 1, 'mm'),
      plain('pitchDeg', 'props.pattern.pitch', -180, 180, 15, 0, '°', 'props.pattern.pitchHint'),
      plain('rotateStepDeg', 'props.pattern.turn', -180, 180, 15, 0, '°', 'props.pattern.turnHint'),
    );
  }
  return fields;
}

export function patternFieldValue(gen: PatternGenerator, key: string): number {
  if (key === 'pivotX') return gen.radial?.pivot.x ?? 0;
  if (key === 'pivotY') return gen.radial?.pivot.y ?? 0;
  const v = (gen as unknown as Record<string, unknown>)[key];
  return typeof v === 'number' ? v : 0;
}

/** The generator change that sets one pattern field; counts are whole numbers, pivots move the radial centre. */
export function patternEdit(gen: PatternGenerator, key: string, value: number): Record<string, unknown> {
  if ((key === 'pivotX' || key === 'pivotY') && gen.radial) {
    const pivot = { ...gen.radial.pivot, [key === 'pivotX' ? 'x' : 'y']: value };
    return { radial: { ...gen.radial, pivot } };
  }
  return { [key]: key === 'count' ? Math.round(value) : value };
}

/** The generator all selected objects belong to, or null when they belong to none or to several. */
export function selectedGenerator(project: Project, selection: readonly string[]): { genId: string; gen: Generator } | null {
  const ids = new Set(selection);
  const genIds = new Set(project.objects.filter((o) => ids.has(o.id)).map((o) => o.genId));
  if (genIds.size !== 1) return null;
  const genId = [...genIds][0];
  const gen = genId ? project.generators?.[genId] : undefined;
  return genId && gen ? { genId, gen } : null;
}
