// The object list's rules apart from its components: which rows it shows
// and which of them are in view, how stitch counts read, what the screen-relative align and distribute
// buttons mean under a turned view, moving a row by one, and the thumbnail
// of an object.
//
//   listRows(project);                      // objects and groups in stitch order
//   screenAlign('left', 1);                 // 'top': the view is turned a quarter
//   formatCount(1499);                      // '1K'
import { contrastTone, pickColorOf } from '../../document/colors';
import type { AlignMode } from '../../document/edits/transforms';
import type { DesignObject, Project } from '../../document/model';
import { pathBounds, quarterTurn } from '../../document/paths/paths';
import { formatInteger } from '../../platform/i18n';

export type ListRow =
  { readonly kind: 'object'; readonly object: DesignObject } | { readonly kind: 'group'; readonly id: string; readonly members: readonly DesignObject[] };

/** The rows in stitch order: a group where its first member stands, holding all its members; registration marks apart. */
export function listRows(project: Pick<Project, 'objects'>): { rows: ListRow[]; marks: DesignObject[] } {
  const rows: ListRow[] = [];
  const marks: DesignObject[] = [];
  const groups = new Map<string, DesignObject[]>();
  for (const o of project.objects) {
    if (o.registration) {
      marks.push(o);
      continue;
    }
    if (o.groupId === undefined) {
      rows.push({ kind: 'object', object: o });
      continue;
    }
    let members = groups.get(o.groupId);
    if (!members) {
      groups.set(o.groupId, (members = []));
      rows.push({ kind: 'group', id: o.groupId, members });
    }
    members.push(o);
  }
  return { rows, marks };
}

/** A drawn line of the list: an object (a group member is nested) or a group's own row. */
export type ListLine =
  | { readonly kind: 'object'; readonly object: DesignObject; readonly nested: boolean }
  | { readonly kind: 'group'; readonly row: Extract<ListRow, { kind: 'group' }> };

/** The rows as the list draws them: each group's row followed by its members, unless the group is collapsed. */
export function listLines(rows: readonly ListRow[], collapsed: ReadonlySet<string>): ListLine[] {
  const lines: ListLine[] = [];
  for (const row of rows) {
    if (row.kind === 'object') {
      lines.push({ kind: 'object', object: row.object, nested: false });
      continue;
    }
    lines.push({ kind: 'group', row });
    if (!collapsed.has(row.id)) for (const m of row.members) lines.push({ kind: 'object', object: m, nested: true });
  }
  return lines;
}

/** Every line of the list is this high, so the lines in view follow from the scroll position alone. */
export const LINE_PX = 30;

/** How many lines either side of the view the list keeps drawn, so a scroll finds them there. */
export const SPARE_LINES = 10;

/**
 * The lines to draw for a scroll position: those in view and `spare` more on
 * either side, so a long design keeps only a screenful of rows in the page.
 */
export function linesInView(count: number, scrollTop: number, viewHeight: number, spare = SPARE_LINES): { start: number; end: number } {
  const start = Math.max(0, Math.floor(scrollTop / LINE_PX) - spare);
  const end = Math.min(count, Math.ceil((scrollTop + Math.max(viewHeight, LINE_PX)) / LINE_PX) + spare);
  return { start, end: Math.max(start, end) };
}

/** A stitch count as shown: the number, or from 1,000 the rounded thousands with "K". */
export const formatCount = (n: number) => (n < 1000 ? formatInteger(n) : `${formatInteger(Math.round(n / 1000))}K`);

// What each button means on screen, by the view's quarter turns.
const ALIGN_BY_TURN: readonly Readonly<Record<AlignMode, AlignMode>>[] = [
  { left: 'left', centerH: 'centerH', right: 'right', top: 'top', middle: 'middle', bottom: 'bottom' },
  { left: 'top', centerH: 'middle', right: 'bottom', top: 'right', middle: 'centerH', bottom: 'left' },
  { left: 'right', centerH: 'centerH', right: 'left', top: 'bottom', middle: 'middle', bottom: 'top' },
  { left: 'bottom', centerH: 'middle', right: 'top', top: 'left', middle: 'centerH', bottom: 'right' },
];

const turns = (q: number) => ((Math.round(q) % 4) + 4) % 4;

/** The design-space alignment that aligns `mode` on screen. */
export const screenAlign = (mode: AlignMode, quarters: number): AlignMode => ALIGN_BY_TURN[turns(quarters)]![mode];

/** The design axis of an on-screen axis: a quarter turn swaps them. */
export const screenAxis = (axis: 'h' | 'v', quarters: number): 'h' | 'v' => (turns(quarters) % 2 === 0 ? axis : axis === 'h' ? 'v' : 'h');

/** Distribution alternates between centres and gaps on the same axis; another axis starts with centres. */
export function nextDistribution(last: { axis: 'h' | 'v'; mode: 'center' | 'gaps' } | null, axis: 'h' | 'v'): 'center' | 'gaps' {
  return last?.axis === axis && last.mode === 'center' ? 'gaps' : 'center';
}

/**
 * Where moving an object one step up or down puts it: before which object
 * (null: at the end) and in which group. Inside a group it passes one
 * member; at the top level it passes one whole row. Null when it cannot move.
 */
export function moveByOne(project: Pick<Project, 'objects'>, id: string, direction: -1 | 1): { beforeId: string | null; groupId?: string } | null {
  const object = project.objects.find((o) => o.id === id);
  if (!object || object.registration) return null;
  let units: string[][];
  if (object.groupId !== undefined) units = project.objects.filter((o) => o.groupId === object.groupId).map((o) => [o.id]);
  else units = listRows(project).rows.map((r) => (r.kind === 'object' ? [r.object.id] : r.members.map((m) => m.id)));
  const at = units.findIndex((u) => u.includes(id));
  const target = at + direction;
  if (target < 0 || target >= units.length) return null;
  const before = direction < 0 ? units[target]![0]! : (units[target + 1]?.[0] ?? null);
  // Inside a group, moving past its last member keeps it right after that member.
  const beforeId = object.groupId !== undefined && before === null ? nextAfter(project, units[target]![0]!) : before;
  return { beforeId, ...(object.groupId !== undefined && { groupId: object.groupId }) };
}

function nextAfter(project: Pick<Project, 'objects'>, id: string): string | null {
  const i = project.objects.findIndex((o) => o.id === id);
  return project.objects[i + 1]?.id ?? null;
}

export interface ThumbShape {
  readonly d: string;
  readonly paint: 'fill' | 'stroke' | 'outline';
  readonly color: string;
  readonly strokeWidth: number;
}

export interface Thumbnail {
  readonly viewBox: string;
  readonly rotate: number;
  readonly shapes: readonly ThumbShape[];
  /** The colour of the generator that made the object, or null. */
  readonly bar: string | null;
  /** The backdrop it needs in the light and in the dark theme. */
  readonly backdrop: { readonly light: 'light' | 'dark'; readonly dark: 'light' | 'dark' };
}

/** An object's path data, and for a satin shaped by a width profile the data of the shape it covers (absent when it cannot be built). */
export interface ThumbDrawing {
  readonly d: string;
  readonly satinShape?: string;
}

function satinHalfWidth(p: DesignObject['params'], shaped: boolean): number {
  if (p.mode !== 'satin') return 0;
  const profile = shaped ? [...(p.widthProfile ?? []), ...(p.subpathWidthProfiles ?? []).flat()] : [];
  return Math.max(0.1, profile.length ? Math.max(...profile.map((s) => s.widthMm)) : (p.widthMm ?? 0)) / 2;
}

function thumbShape(object: DesignObject, palette: Project['palette'], drawing: ThumbDrawing): ThumbShape {
  const p = object.params;
  const color = pickColorOf(object, palette);
  const filled = (d: string): ThumbShape => ({ d, paint: 'fill', color, strokeWidth: 0 });
  if (p.mode === 'fill' || p.mode === 'applique') return filled(drawing.d);
  if (p.mode === 'satin') {
    if (drawing.satinShape) return filled(drawing.satinShape);
    if (object.path.subpaths.length > 0 && object.path.subpaths.every((s) => s.closed)) return filled(drawing.d);
    return { d: drawing.d, paint: 'stroke', color, strokeWidth: satinHalfWidth(p, false) * 2 };
  }
  return { d: drawing.d, paint: 'outline', color, strokeWidth: 1.2 };
}

/**
 * The thumbnail of one object, or of several (an in-the-hoop object's
 * motifs) sharing one box: their paths turned with the view, in a box grown
 * by 8 % of the larger extent + 0.2 mm + half the widest satin. Fills,
 * appliqués (in their fabric), closed satins and satins drawn as their
 * shape are filled; an open satin is a stroke of its width; the rest are
 * outlined. An object a generator made carries a bar in the generator's
 * colour. Null when nothing has bounds.
 */
export function thumbnailOf(
  objects: readonly DesignObject[],
  project: Pick<Project, 'palette' | 'generators'>,
  quarters: number,
  draw: (o: DesignObject) => ThumbDrawing,
): Thumbnail | null {
  let minX = Infinity,
    minY = Infinity,
    maxX = -Infinity,
    maxY = -Infinity,
    half = 0;
  const shapes: ThumbShape[] = [];
  for (const o of objects) {
    const b = pathBounds(o.path);
    if (!(b.maxX >= b.minX)) continue;
    for (const c of [quarterTurn({ x: b.minX, y: b.minY }, quarters), quarterTurn({ x: b.maxX, y: b.maxY }, quarters)]) {
      minX = Math.min(minX, c.x);
      minY = Math.min(minY, c.y);
      maxX = Math.max(maxX, c.x);
      maxY = Math.max(maxY, c.y);
    }
    const drawing = draw(o);
    half = Math.max(half, satinHalfWidth(o.params, drawing.satinShape !== undefined));
    shapes.push(thumbShape(o, project.palette, drawing));
  }
  if (shapes.length === 0) return null;
  const w = maxX - minX;
  const h = maxY - minY;
  const grow = 0.08 * Math.max(w, h) + 0.2 + half;
  const first = objects[0]!;
  const generator = first.genId ? (project.generators?.[first.genId] as { colorId?: unknown } | undefined) : undefined;
  const barColor = typeof generator?.colorId === 'string' ? project.palette.find((e) => e.id === generator.colorId)?.hex : undefined;
  const color = shapes[0]!.color;
  return {
    viewBox: `${minX - grow} ${minY - grow} ${w + 2 * grow} ${h + 2 * grow}`,
    rotate: turns(quarters) * 90,
    shapes,
    bar: barColor ?? (generator ? MISSING_BAR : null),
    backdrop: { light: contrastTone(color, 'light'), dark: contrastTone(color, 'dark') },
  };
}

const MISSING_BAR = '#888';

export type DropTarget = { readonly kind: 'object'; readonly id: string } | { readonly kind: 'group'; readonly id: string } | { readonly kind: 'outside' };

/**
 * Where a dropped object goes: before the object it was dropped on (joining
 * that object's group), at the end of a group it was dropped on, or out of
 * every group after the last row. Null when the drop changes nothing.
 */
export function dropPlacement(project: Pick<Project, 'objects'>, draggedId: string, target: DropTarget): { beforeId: string | null; groupId?: string } | null {
  const dragged = project.objects.find((o) => o.id === draggedId);
  if (!dragged) return null;
  if (target.kind === 'outside') return { beforeId: null };
  if (target.kind === 'object') {
    if (target.id === draggedId) return null;
    const on = project.objects.find((o) => o.id === target.id);
    if (!on) return null;
    return { beforeId: on.id, ...(on.groupId !== undefined && { groupId: on.groupId }) };
  }
  const members = project.objects.filter((o) => o.groupId === target.id && o.id !== draggedId);
  if (members.length === 0) return null;
  return { beforeId: nextAfter({ objects: project.objects.filter((o) => o.id !== draggedId) }, members.at(-1)!.id), groupId: target.id };
}

export const EDGE_SCROLL_PX = 48;
export const EDGE_SCROLL_MAX = 420;

/** Scroll speed (px per second, negative upwards) while dragging at `y` in a list spanning top..bottom. */
export function edgeScrollSpeed(y: number, top: number, bottom: number, edge = EDGE_SCROLL_PX, max = EDGE_SCROLL_MAX): number {
  const ramp = (d: number) => max * ((edge - Math.max(0, d)) / edge) ** 2;
  if (y - top < edge) return -ramp(y - top);
  if (bottom - y < edge) return ramp(bottom - y);
  return 0;
}
