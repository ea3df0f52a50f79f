// Artwork into objects: the result of an image tracing (areas and lines with
// their colours) and the objects of an imported drawing, each added as one new
// group with their colours merged into the palette.
//
//   const next = applyImageImport(project, traced, { xMm: 0, yMm: 0, viewQuarters: 0 }, undefined, defaults);
import { colorIdentityKey } from '../colors';
import type { BackgroundImage, DesignObject, PaletteEntry, Path, Project } from '../model';
import type { RunningParams, StitchParams } from '../model/params';
import { mapAnchors, quarterTurn } from '../paths/paths';
import { deepCopy } from '../projectRecords';
import { nextNumber } from '../objectNames';
import { randomUuid } from '../../platform/uuid';

export interface TracedResult {
  readonly paletteHex: readonly string[];
  readonly regions: readonly { path: Path; areaMm2: number; colorHex: string }[];
  readonly lines?: readonly { path: Path; colorHex: string }[];
}

export interface Placement {
  readonly xMm: number;
  readonly yMm: number;
  readonly viewQuarters: number;
}

export interface ImportDefaults {
  readonly fill: StitchParams;
  readonly running: RunningParams;
}

export interface ImageImportOptions {
  /** Absent: keep the current image; null: remove it. */
  readonly image?: BackgroundImage | null;
  readonly regionOverride?: (path: Path, areaMm2: number) => { path?: Path; params?: StitchParams } | undefined;
  readonly lineRoute?: string;
  readonly redworkGapMm?: number;
  readonly lineName?: string;
}

const names = (project: Project) => project.objects.map((o) => o.name);

export function applyImageImport(
  project: Project,
  traced: TracedResult,
  placement: Placement,
  defaults: ImportDefaults,
  options: ImageImportOptions = {},
): { project: Project; selection: string[] } | null {
  const palette: PaletteEntry[] = [...project.palette];
  let colorNumber = nextNumber(
    palette.map((e) => e.name),
    'Color',
  );
  const colorFor = (raw: string) => {
    const hex = raw.trim().toLowerCase();
    const found = palette.find((e) => !e.thread && e.hex.toLowerCase() === hex);
    if (found) return found.id;
    const entry: PaletteEntry = { id: randomUuid(), hex, name: `Color ${colorNumber++}` };
    palette.push(entry);
    return entry.id;
  };
  traced.paletteHex.forEach(colorFor);
  const place = (path: Path) => mapAnchors(path, (p) => quarterTurn({ x: p.x + placement.xMm, y: p.y + placement.yMm }, placement.viewQuarters));
  const group = randomUuid();
  const objects: DesignObject[] = [];
  let area = nextNumber(names(project), 'Area');
  for (const region of traced.regions) {
    const override = options.regionOverride?.(region.path, region.areaMm2);
    objects.push({
      id: randomUuid(),
      name: `Area ${area++}`,
      colorId: colorFor(region.colorHex),
      path: place(override?.path ?? region.path),
      params: override?.params ?? deepCopy(defaults.fill),
      visible: true,
      locked: false,
      groupId: group,
    });
  }
  const route = options.lineRoute ?? 'contour';
  const redwork = route === 'redwork';
  const lineParams = (): RunningParams => {
    const base = { ...deepCopy(defaults.running), route } as RunningParams;
    if (!redwork) return base;
    const { bean: _b, basting: _s, ...rest } = base;
    return { ...rest, style: 'plain', redworkGapMm: Math.min(1, Math.max(0, options.redworkGapMm ?? 0)) } as RunningParams;
  };
  const prefix = options.lineName ?? (redwork ? 'Redwork' : 'Line');
  let line = nextNumber(names(project), prefix);
  const lines = traced.lines ?? [];
  const lineObjects = redwork ? mergeByColor(lines) : lines.map((l) => ({ colorHex: l.colorHex, paths: [l.path] }));
  for (const l of lineObjects) {
    objects.push({
      id: randomUuid(),
      name: `${prefix} ${line++}`,
      colorId: colorFor(l.colorHex),
      path: place({ subpaths: l.paths.flatMap((p) => p.subpaths) }),
      params: lineParams(),
      visible: true,
      locked: false,
      groupId: group,
    });
  }
  const imageChanged = options.image !== undefined && options.image !== project.image;
  if (objects.length === 0 && palette.length === project.palette.length && !imageChanged) return null;
  const next: Project = {
    ...project,
    palette: palette.length === project.palette.length ? project.palette : palette,
    objects: objects.length === 0 ? project.objects : [...project.objects, ...objects],
    image: options.image !== undefined ? options.image : project.image,
  };
  return { project: next, selection: objects.map((o) => o.id) };
}

function mergeByColor(lines: readonly { path: Path; colorHex: string }[]): { colorHex: string; paths: Path[] }[] {
  const out = new Map<string, { colorHex: string; paths: Path[] }>();
  for (const l of lines) {
    const key = l.colorHex.trim().toLowerCase();
    const entry = out.get(key) ?? out.set(key, { colorHex: l.colorHex, paths: [] }).get(key)!;
    entry.paths.push(l.path);
  }
  return [...out.values()];
}

/** Imported objects added as one group; their colours matched by identity or added to the palette. */
export function importObjects(
  project: Project,
  objects: readonly DesignObject[],
  colors: readonly PaletteEntry[],
  quarterTurns: number,
): { project: Project; selection: string[] } | null {
  if (objects.length === 0 && colors.length === 0) return null;
  const palette: PaletteEntry[] = [...project.palette];
  const taken = new Set(palette.map((e) => e.id));
  const remap = new Map<string, string>();
  for (const c of colors) {
    const match = palette.find((e) => colorIdentityKey(e) === colorIdentityKey(c));
    if (match) {
      if (match.id !== c.id) remap.set(c.id, match.id);
      continue;
    }
    const { locked: _l, ...entry } = deepCopy(c);
    const id = taken.has(c.id) ? randomUuid() : c.id;
    taken.add(id);
    palette.push({ ...entry, id });
    if (id !== c.id) remap.set(c.id, id);
  }
  // One new group holds the import; objects that came grouped (the regions of
  // one split shape) keep a group of their own, under a new id, so the split
  // stays one unit. Groups do not nest.
  const group = randomUuid();
  const ownGroups = new Map<string, string>();
  const groupOf = (id: string | undefined) => (id === undefined ? group : (ownGroups.get(id) ?? ownGroups.set(id, randomUuid()).get(id)!));
  const added = objects.map((o) => {
    const copy = deepCopy(o);
    const path = mapAnchors(copy.path, (p) => quarterTurn(p, quarterTurns));
    return { ...copy, colorId: remap.get(copy.colorId) ?? copy.colorId, path, groupId: groupOf(copy.groupId) };
  });
  return {
    project: { ...project, palette: palette.length === project.palette.length ? project.palette : palette, objects: [...project.objects, ...added] },
    selection: added.map((o) => o.id),
  };
}
