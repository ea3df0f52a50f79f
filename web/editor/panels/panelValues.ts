// Small value rules of the panels: the background image's quarter turns,
// the angle dial's reading of a pointer, the pull-compensation presets kept
// in browser storage, the patches' bundling and a joined symmetry member's
// place in its trail.
//
//   turnedImage(0, -90);                 // 270
//   dialAngle({ x: 0, y: -1 });          // 90: straight up
import { boundsOf } from '../../document/edits/transforms';
import type { DesignObject, Path, Project } from '../../document/model';
import type { FillParams } from '../../document/model/params';
import { hasBounds } from '../../document/paths/paths';
import { engineOmitted } from '../../engine/defaults';
import type { SatinBand } from '../../engine/engine';
import { fitsOneHooping } from './multiHoopFields';
import { readStored, writeStored } from '../../platform/storage';

/** A rotation kept in [0, 360) after turning by `by` degrees. */
export const turnedImage = (rotationDeg: number, by: number) => (((rotationDeg + by) % 360) + 360) % 360;

/** The fill angle a pointer offset from the dial's centre sets (screen y down, angles y up): 0..180, whole degrees. */
export function dialAngle(offset: { x: number; y: number }): number {
  const deg = Math.round((Math.atan2(-offset.y, offset.x) * 180) / Math.PI);
  return ((deg % 180) + 180) % 180;
}

export interface PullCompPreset {
  readonly id: string;
  readonly name: string;
  readonly mm: number;
  readonly pct: number;
  readonly builtin?: true;
}

export const PULL_COMP_KEY = 'loomquill.pullCompPresets';
export const PRESET_NAME_MAX = 24;
const BUILT_IN: readonly PullCompPreset[] = [
  { id: 'firm', name: 'fabric.firm', mm: 0.2, pct: 0, builtin: true },
  { id: 'stretch', name: 'fabric.stretch', mm: 0.3, pct: 3, builtin: true },
  { id: 'veryStretch', name: 'fabric.veryStretch', mm: 0.4, pct: 6, builtin: true },
];

/** The stored presets; the built-in list when none are stored or the stored text is unreadable. */
export function loadPresets(): PullCompPreset[] {
  const text = readStored(PULL_COMP_KEY);
  if (text === null) return [...BUILT_IN];
  try {
    const list = JSON.parse(text) as unknown;
    if (!Array.isArray(list)) return [...BUILT_IN];
    return list.filter((p): p is PullCompPreset => typeof p?.id === 'string' && typeof p.name === 'string' && Number.isFinite(p.mm) && Number.isFinite(p.pct));
  } catch {
    return [...BUILT_IN];
  }
}

export const savePresets = (list: readonly PullCompPreset[]) => writeStored(PULL_COMP_KEY, JSON.stringify(list));

/** The presets with a new one of the current values; null for a blank name. */
export function withPreset(list: readonly PullCompPreset[], name: string, mm: number, pct: number, id: string): PullCompPreset[] | null {
  const trimmed = name.trim().slice(0, PRESET_NAME_MAX);
  return trimmed === '' ? null : [...list, { id, name: trimmed, mm, pct }];
}

/**
 * The fan density a fill's direction lines are sewn with: the stored one, or
 * the pattern's own when the record leaves it out (the satin pattern fans
 * nothing, every other pattern fans normally).
 */
export function sewnFanDensity(p: FillParams): NonNullable<FillParams['fanDensity']> {
  const omitted = engineOmitted.fill;
  return p.fanDensity ?? ((p.pattern === 'satin' ? omitted.satinPatternFanDensity : omitted.fanDensity) as NonNullable<FillParams['fanDensity']>);
}

/** A fill-angle line's angle as listed: atan2(-dy, dx) folded into 0..180 whole degrees. */
export function lineAngle(line: { start: { x: number; y: number }; end: { x: number; y: number } }): number {
  return dialAngle({ x: line.end.x - line.start.x, y: line.end.y - line.start.y });
}

/** The factor that takes `current` to `wanted`, and the one for the other side with the aspect locked. */
export function transformScale(current: { w: number; h: number }, axis: 'w' | 'h', wanted: number, aspectLocked: boolean): { sx: number; sy: number } | null {
  const from = current[axis];
  if (!(from > 0) || !(wanted > 0) || Math.abs(wanted - from) < 0.005) return null;
  const f = wanted / from;
  if (aspectLocked) return { sx: f, sy: f };
  return axis === 'w' ? { sx: f, sy: 1 } : { sx: 1, sy: f };
}

/** A patch as the compile bundles it: a visible appliqué marked as patch that is no registration mark. */
export const isBundledPatch = (o: DesignObject): boolean => o.visible && !o.registration && o.params.mode === 'applique' && o.params.isPatch === true;

/** Whether the design is sewn in several hoopings: multi-hoop on, and manual frames placed or a design larger than the hoop. */
export function reHooped(project: Project, multiHoopEnabled: boolean): boolean {
  if (!multiHoopEnabled) return false;
  if (project.multiHoopMode === 'manual') return (project.manualHoops?.length ?? 0) > 0;
  const b = boundsOf(
    project,
    project.objects.filter((o) => o.visible).map((o) => o.id),
  );
  return !fitsOneHooping(hasBounds(b) ? b : null, project.hoop);
}

/**
 * The patch panel's state: how many patches the design holds, whether they
 * are bundled, and why bundling is blocked (re-hooping splits the design
 * over frames; a single patch has nothing to bundle with), or null.
 */
export function patchBundling(
  project: Project,
  multiHoopEnabled: boolean,
): { count: number; bundled: boolean; blocked: 'patch.blockedRehooping' | 'patch.blockedSingle' | null } {
  const count = project.objects.filter(isBundledPatch).length;
  const blocked = reHooped(project, multiHoopEnabled) ? 'patch.blockedRehooping' : count < 2 ? 'patch.blockedSingle' : null;
  return { count, bundled: project.bundlePatches === true && blocked === null, blocked };
}

/** Where a member of a joined symmetry stands among its link's objects (1-based, in list order), or null for other objects. */
export function joinedTrail(project: Project, o: DesignObject): { number: number; count: number } | null {
  const linkId = o.symmetry?.linkId;
  if (!linkId || !project.symmetryLinks?.[linkId]?.joined) return null;
  const members = project.objects.filter((m) => m.symmetry?.linkId === linkId);
  return { number: members.indexOf(o) + 1, count: members.length };
}

/** The object a machine stop "after the selection" follows: the last visible stitched one, in stitch order. */
export function stopAfterTarget(selected: readonly DesignObject[]): DesignObject | undefined {
  return selected.filter((o) => o.visible && o.params.mode !== 'none').at(-1);
}

/**
 * The warning of the satins a panel edits about the band they are sewn as:
 * "satin.bandTooWide" when an outline sewn between two edges is wider in
 * places than the longest satin stitch (the object's, else the setting), so
 * its stitches are split; else "satin.bandAmbiguous" when an automatic
 * satin's outline reads as a band only loosely, so its edges are unclear and
 * another style sews it. Null when neither applies.
 */
export function satinBandWarning(
  objects: readonly DesignObject[],
  maxSatinStitchMm: number,
  styleOf: (path: Path, requested: string) => string,
  bandOf: (path: Path) => SatinBand,
): 'satin.bandTooWide' | 'satin.bandAmbiguous' | null {
  let ambiguous = false;
  for (const o of objects) {
    const p = o.params;
    if (p.mode !== 'satin') continue;
    const requested = p.style ?? engineOmitted.satin.style;
    if (requested === 'contour') continue;
    const band = bandOf(o.path);
    const longest = (p.maxStitchLenMm ?? 0) > 0 ? p.maxStitchLenMm! : maxSatinStitchMm;
    const rails = styleOf(o.path, requested) === 'rails';
    if (rails && band.widestMm > longest + 1e-9) return 'satin.bandTooWide';
    ambiguous ||= !rails && requested === 'auto' && band.ambiguous;
  }
  return ambiguous ? 'satin.bandAmbiguous' : null;
}
