// Redwork objects: running lines of one colour merged into one object that
// the engine routes as a single continuous redwork path, and split back into
// one line per sub-path.
//
//   const made = createRedwork(project, ids, { name: 'Redwork', gapMm: 0.4, stitchLenMm: 2 });
import type { DesignObject, Project } from '../model';
import type { RunningParams } from '../model/params';
import { pathFollowUps, removalFollowUps } from '../paths/pathEdits';
import { withField } from '../projectRecords';
import { randomUuid } from '../../platform/uuid';

export type RedworkResult = { project: Project; selection: string[] } | { refused: 'symmetry.dissolveFirst' } | null;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, Number.isFinite(v) ? v : lo));

/**
 * Whether merging the selected objects into redwork would make a change: every
 * one is a visible, unlocked plain running line with a sewable sub-path, and at
 * least one is not yet redwork or shares its colour with an earlier one.
 */
export function canCreateRedwork(objects: readonly DesignObject[], ids: readonly string[]): boolean {
  const listed = new Set(ids);
  const selected = objects.filter((o) => listed.has(o.id));
  if (selected.length === 0 || selected.length < listed.size) return false;
  const usable = selected.every(
    (o) =>
      o.visible &&
      !o.locked &&
      !o.registration &&
      !o.bastingFrame &&
      !o.symmetry &&
      o.params.mode === 'running' &&
      o.params.route !== 'centerline' &&
      o.path.subpaths.some((s) => s.anchors.length >= 2),
  );
  const seen = new Set<string>();
  const worth = selected.some((o) => {
    const again = seen.has(o.colorId);
    seen.add(o.colorId);
    return (o.params as RunningParams).route !== 'redwork' || again;
  });
  return usable && worth;
}

/** One redwork object per colour from eligible running lines; the first line of each colour keeps its id. */
export function createRedwork(project: Project, ids: readonly string[], options: { name: string; gapMm: number; stitchLenMm: number }): RedworkResult {
  const listed = new Set(ids);
  const objects = project.objects.filter((o) => listed.has(o.id));
  if (objects.some((o) => o.symmetry)) return { refused: 'symmetry.dissolveFirst' };
  if (!canCreateRedwork(project.objects, ids)) return null;
  const byColor = new Map<string, DesignObject[]>();
  for (const o of objects) byColor.set(o.colorId, [...(byColor.get(o.colorId) ?? []), o]);
  const merged = new Map<string, DesignObject>();
  const removed = new Set<string>();
  for (const group of byColor.values()) {
    const first = group[0]!;
    const params: RunningParams = {
      ...(first.params as RunningParams),
      route: 'redwork',
      redworkGapMm: clamp(options.gapMm, 0, 1),
      stitchLenMm: clamp(options.stitchLenMm, 1, 5),
      style: 'plain',
    };
    const { bean: _b, basting: _s, ...plain } = params;
    let object: DesignObject = {
      ...first,
      name: options.name,
      path: { subpaths: group.flatMap((o) => structuredClone(o.path.subpaths)) },
      params: plain as RunningParams,
    };
    object = withField(withField(object, 'genId', undefined), 'patternPose', undefined);
    merged.set(first.id, object);
    for (const o of group.slice(1)) removed.add(o.id);
  }
  let out: Project = { ...project, objects: project.objects.filter((o) => !removed.has(o.id)).map((o) => merged.get(o.id) ?? o) };
  out = removalFollowUps(out, removed);
  out = pathFollowUps(out, new Set(merged.keys()), { dropDerived: true });
  return { project: out, selection: [...merged.keys()] };
}

/** Every listed unlocked redwork object becomes one running object per sub-path, named base name and a number. */
export function dissolveRedwork(project: Project, ids: readonly string[], baseName: string): RedworkResult {
  const listed = new Set(ids);
  const targets = project.objects.filter((o) => listed.has(o.id));
  if (targets.some((o) => o.symmetry)) return { refused: 'symmetry.dissolveFirst' };
  const selection: string[] = [];
  let any = false;
  const objects = project.objects.flatMap((o) => {
    if (!listed.has(o.id) || o.locked || o.params.mode !== 'running' || o.params.route !== 'redwork') return [o];
    any = true;
    const { route: _r, redworkGapMm: _g, ...params } = o.params;
    return o.path.subpaths.map((sub, i) => {
      const part: DesignObject = {
        ...o,
        id: i === 0 ? o.id : randomUuid(),
        name: `${baseName} ${i + 1}`,
        path: { subpaths: [structuredClone(sub)] },
        params: params as RunningParams,
      };
      selection.push(part.id);
      return part;
    });
  });
  return any ? { project: { ...project, objects }, selection } : null;
}
