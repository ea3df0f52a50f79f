// The parameter grips of a shape generator: where each grip of a shape sits
// (from its box and parameters, turned with the shape's rotation and carried
// by its placement) and the parameter value a pointer position gives, turned
// back into the shape's own frame and clamped to the parameter's range.
import type { Point, Project, ShapeBox, ShapeGenerator } from '../../../document/model';
import { mapPoint } from '../../../document/paths/paths';
import { SHAPE_KINDS, trapezoidAngleRange } from '../../../document/generators/shapes';
import type { Affine } from '../../../document/model';

export interface ShapeGrip {
  readonly key: string;
  /** Translation key of the grip's label. */
  readonly label: string;
  readonly at: Point;
}

const DEG = Math.PI / 180;
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, Number.isFinite(v) ? v : lo));

/** The parameter with its default where none is stored. */
export function paramOf(g: ShapeGenerator, key: string): number {
  return g.params[key] ?? SHAPE_KINDS.find((k) => k.shape === g.shape)?.defaults[key] ?? 0;
}

interface GripRule {
  readonly key: string;
  readonly label: string;
  at(b: ShapeBox, v: (k: string) => number): Point;
  value(b: ShapeBox, p: Point, previous: number): number;
}

const centre = (b: ShapeBox) => ({ x: b.x + b.w / 2, y: b.y + b.h / 2 });
const radial = (b: ShapeBox, p: Point) => {
  const c = centre(b);
  return Math.hypot((p.x - c.x) / (b.w / 2), (p.y - c.y) / (b.h / 2));
};
const onEllipse = (b: ShapeBox, deg: number, f = 1) => {
  const c = centre(b);
  return { x: c.x + f * (b.w / 2) * Math.cos(deg * DEG), y: c.y + f * (b.h / 2) * Math.sin(deg * DEG) };
};
const inner: GripRule = {
  key: 'inner',
  label: 'shape.inner',
  at: (b, v) => onEllipse(b, -90 + 180 / v('points'), v('inner')),
  value: (b, p) => clamp(radial(b, p), 0.05, 0.95),
};
const headStart = (b: ShapeBox, v: (k: string) => number) => b.x + b.w * (1 - v('inner'));

const RULES: Readonly<Record<string, readonly GripRule[]>> = {
  roundRect: [
    {
      key: 'radius',
      label: 'shape.radius',
      at: (b, v) => ({ x: b.x + v('radius') * Math.min(b.w, b.h), y: b.y }),
      value: (b, p) => clamp((p.x - b.x) / Math.min(b.w, b.h), 0, 0.5),
    },
  ],
  star: [inner],
  flower: [inner],
  heart: [
    { key: 'notch', label: 'shape.notch', at: (b, v) => ({ x: b.x + b.w / 2, y: b.y + b.h * v('notch') }), value: (b, p) => clamp((p.y - b.y) / b.h, 0, 1) },
  ],
  drop: [
    {
      key: 'tipPosition',
      label: 'shape.tipPosition',
      at: (b, v) => ({ x: b.x + b.w * v('tipPosition'), y: b.y }),
      value: (b, p) => clamp((p.x - b.x) / b.w, 0, 1),
    },
    {
      key: 'curve',
      label: 'shape.curve',
      at: (b, v) => ({ x: b.x, y: b.y + ((2 * b.h) / 3) * (1 - v('curve')) }),
      value: (b, p) => clamp(1 - (p.y - b.y) / ((2 * b.h) / 3), 0, 1),
    },
    {
      key: 'bend',
      label: 'shape.bend',
      at: (b, v) => ({ x: b.x + b.w / 2 + (b.w / 2) * v('bend'), y: b.y + b.h / 3 }),
      value: (b, p) => clamp((p.x - centre(b).x) / (b.w / 2), -1, 1),
    },
  ],
  pie: [
    {
      key: 'sweep',
      label: 'shape.sweep',
      at: (b, v) => onEllipse(b, -90 + v('sweep')),
      value(b, p, previous) {
        const c = centre(b);
        let deg = (Math.atan2((p.y - c.y) / (b.h / 2), (p.x - c.x) / (b.w / 2)) / DEG + 90 + 360) % 360;
        // Unwrapped towards the previous value, so a drag past the top does not jump from 359 to 1.
        while (deg - previous > 180) deg -= 360;
        while (previous - deg > 180) deg += 360;
        return clamp(deg, 1, 359);
      },
    },
  ],
  trapezoid: [
    {
      key: 'leftAngle',
      label: 'shape.leftAngle',
      at: (b, v) => ({ x: b.x + b.h / Math.tan(v('leftAngle') * DEG), y: b.y }),
      value: (b, p) => clampAngle(b, Math.atan2(b.h, p.x - b.x) / DEG),
    },
    {
      key: 'rightAngle',
      label: 'shape.rightAngle',
      at: (b, v) => ({ x: b.x + b.w - b.h / Math.tan(v('rightAngle') * DEG), y: b.y }),
      value: (b, p) => clampAngle(b, Math.atan2(b.h, b.x + b.w - p.x) / DEG),
    },
  ],
  moon: [
    {
      key: 'phase',
      label: 'shape.phase',
      at: (b, v) => ({ x: centre(b).x + (1 - 2 * v('phase')) * (b.w / 2), y: centre(b).y }),
      value: (b, p) => clamp((1 - (p.x - centre(b).x) / (b.w / 2)) / 2, 0, 1),
    },
  ],
  donut: [
    {
      key: 'inner',
      label: 'shape.hole',
      at: (b, v) => ({ x: centre(b).x + (b.w / 2) * v('inner'), y: centre(b).y }),
      value: (b, p) => clamp(radial(b, p), 0.05, 0.95),
    },
  ],
  cross: [
    {
      key: 'thickness',
      label: 'shape.thickness',
      at: (b, v) => ({ x: centre(b).x + (b.w * v('thickness')) / 2, y: b.y }),
      value: (b, p) => clamp((2 * (p.x - centre(b).x)) / b.w, 0.05, 0.95),
    },
  ],
  arrow: [
    {
      key: 'thickness',
      label: 'shape.thickness',
      at: (b, v) => ({ x: (b.x + headStart(b, v)) / 2, y: centre(b).y - (b.h * v('thickness')) / 2 }),
      value: (b, p) => clamp((2 * (centre(b).y - p.y)) / b.h, 0.05, 0.95),
    },
    { key: 'inner', label: 'shape.head', at: (b, v) => ({ x: headStart(b, v), y: centre(b).y }), value: (b, p) => clamp((b.x + b.w - p.x) / b.w, 0.05, 0.95) },
  ],
  bubble: [
    {
      key: 'thickness',
      label: 'shape.thickness',
      at: (b, v) => ({ x: centre(b).x, y: b.y + b.h * (1 - v('thickness')) }),
      value: (b, p) => clamp(1 - (p.y - b.y) / b.h, 0.05, 0.5),
    },
  ],
};

function clampAngle(b: ShapeBox, deg: number): number {
  const r = trapezoidAngleRange(b);
  return clamp(deg, r.min, r.max);
}

/** The shape's own frame to the design: its rotation about the box centre, then its placement. */
function frameOf(g: ShapeGenerator): Affine {
  const c = centre(g.box);
  const t = (g.rotationDeg ?? 0) * DEG;
  const cos = Math.cos(t),
    sin = Math.sin(t);
  const rot: Affine = [cos, sin, -sin, cos, c.x - cos * c.x + sin * c.y, c.y - sin * c.x - cos * c.y];
  const p = g.placement;
  if (!p) return rot;
  return [
    p[0] * rot[0] + p[2] * rot[1],
    p[1] * rot[0] + p[3] * rot[1],
    p[0] * rot[2] + p[2] * rot[3],
    p[1] * rot[2] + p[3] * rot[3],
    p[0] * rot[4] + p[2] * rot[5] + p[4],
    p[1] * rot[4] + p[3] * rot[5] + p[5],
  ];
}

function invert(m: Affine): Affine | null {
  const det = m[0] * m[3] - m[1] * m[2];
  if (Math.abs(det) < 1e-12) return null;
  return [m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, (m[2] * m[5] - m[3] * m[4]) / det, (m[1] * m[4] - m[0] * m[5]) / det];
}

/** The grips of a shape in design millimetres (none for shapes without parameters). */
export function shapeGrips(g: ShapeGenerator): ShapeGrip[] {
  const m = frameOf(g);
  return (RULES[g.shape] ?? []).map((r) => ({
    key: r.key,
    label: r.label,
    at: mapPoint(
      m,
      r.at(g.box, (k) => paramOf(g, k)),
    ),
  }));
}

/** The value of grip `key` for a pointer in design millimetres; null when the shape's frame cannot be undone. */
export function gripValue(g: ShapeGenerator, key: string, pointer: Point): number | null {
  const rule = (RULES[g.shape] ?? []).find((r) => r.key === key);
  const back = invert(frameOf(g));
  if (!rule || !back) return null;
  return rule.value(g.box, mapPoint(back, pointer), paramOf(g, key));
}

/** The shape kinds with grips. */
export const GRIPPED_SHAPES = Object.keys(RULES);

/** The one selected shape whose grips are shown: visible, unlocked, a shape generator's, with the grips not locked. */
export function grippedShape(project: Project, selection: readonly string[], gripsLocked: boolean): { genId: string; generator: ShapeGenerator } | null {
  if (selection.length !== 1 || gripsLocked) return null;
  const o = project.objects.find((x) => x.id === selection[0]);
  const g = o?.genId ? project.generators?.[o.genId] : undefined;
  if (!o || o.locked || !o.visible || g?.kind !== 'shape') return null;
  return { genId: o.genId!, generator: g as ShapeGenerator };
}

/** Whether the selection shows parameter grips. */
export const showsGrips = (project: Project, selection: readonly string[], gripsLocked: boolean): boolean => {
  const shape = grippedShape(project, selection, gripsLocked);
  return !!shape && shapeGrips(shape.generator).length > 0;
};
