// Copies of design objects: cloning with new ids (groups, colours, stitch-font
// threads and in-the-hoop references remapped), relinking the copies'
// symmetry, shape generators and text, and duplicating the selection in place
// or at an offset.
//
//   const { copies, ids } = cloneObjects(selected);
//   const next = relinkCopies(withCopies, selected, copies, { symmetryData: symmetrySnapshot(project) });
import { affineAngle, composeAffine, IDENTITY_AFFINE, invertAffine } from '../affine';
import { derivedRules, type TextCopy } from '../derivedRules';
import type { Affine, DesignObject, Generator, Point, Project, ShapeGenerator, SymmetryAxis, SymmetryLink } from '../model';
import type { StitchParams } from '../model/params';
import { affineBetween, mapPoint } from '../paths/paths';
import { relinkJoinedCopy } from '../symmetry/joinedSymmetryCopies';
import { deepCopy, findObject, mapFillParams, objectsById, withField, withMap } from '../projectRecords';
import { moveObject } from './transforms';
import { randomUuid } from '../../platform/uuid';

/** The symmetry records a copy is relinked with, taken when the copy was made. */
export interface SymmetryData {
  /** For each joined link, the ids of the objects that carry it. */
  readonly joinedMembers: Readonly<Record<string, readonly string[]>>;
  readonly symmetryAxes: Readonly<Record<string, SymmetryAxis>>;
  readonly symmetryLinks: Readonly<Record<string, SymmetryLink>>;
  readonly groupNames: Readonly<Record<string, string>>;
  /** Only the shape generators. */
  readonly generators: Readonly<Record<string, Generator>>;
}

export function symmetrySnapshot(project: Project): SymmetryData {
  const joinedMembers: Record<string, string[]> = {};
  for (const o of project.objects) {
    const link = o.symmetry && project.symmetryLinks?.[o.symmetry.linkId];
    if (link?.joined) (joinedMembers[link.id] ??= []).push(o.id);
  }
  const shapes = Object.fromEntries(Object.entries(project.generators ?? {}).filter(([, g]) => g.kind === 'shape'));
  return deepCopy({
    joinedMembers,
    symmetryAxes: project.symmetryAxes ?? {},
    symmetryLinks: project.symmetryLinks ?? {},
    groupNames: project.groupNames ?? {},
    generators: shapes,
  });
}

const mapGradientColor = (p: StitchParams, colors: ReadonlyMap<string, string>): StitchParams =>
  p.mode === 'fill' && p.gradient && colors.has(p.gradient.colorId) ? { ...p, gradient: { ...p.gradient, colorId: colors.get(p.gradient.colorId)! } } : p;

export interface Clones {
  readonly copies: DesignObject[];
  /** Source id to copy id. */
  readonly ids: Map<string, string>;
}

/**
 * Deep copies with new ids. Colours go through the map; each source group gets
 * one new group id (groups listed in `keepGroups` keep theirs), and a group
 * left with a single copy is dropped.
 */
export function cloneObjects(
  objects: readonly DesignObject[],
  colors: ReadonlyMap<string, string> = new Map(),
  keepGroups: ReadonlySet<string> = new Set(),
): Clones {
  const ids = new Map(objects.map((o) => [o.id, randomUuid()]));
  const groups = new Map<string, string>();
  const orderGroups = new Map<string, string>();
  const rules = derivedRules();
  const color = (id: string) => colors.get(id) ?? id;
  const copies = objects.map((source) => {
    let o: DesignObject = { ...deepCopy(source), id: ids.get(source.id)!, colorId: color(source.colorId) };
    if (source.symmetry || source.stitchPlacement) {
      o = { ...o, params: mapGradientColor(o.params, colors) };
      if (o.paramsByMode) o = { ...o, paramsByMode: Object.fromEntries(Object.entries(o.paramsByMode).map(([k, p]) => [k, mapGradientColor(p!, colors)])) };
    }
    if (o.stitchSource) {
      const s = o.stitchSource;
      const group = s.colorOrderGroup && (orderGroups.get(s.colorOrderGroup) ?? orderGroups.set(s.colorOrderGroup, randomUuid()).get(s.colorOrderGroup)!);
      o = withField(o, 'genId', undefined);
      o = { ...o, stitchSource: { ...s, threadIds: s.threadIds.map(color), ...(group && { colorOrderGroup: group }) } };
    }
    if (o.groupId && !keepGroups.has(o.groupId)) {
      const g = groups.get(o.groupId) ?? groups.set(o.groupId, randomUuid()).get(o.groupId)!;
      o = { ...o, groupId: g };
    }
    if (o.params.mode === 'ith') o = { ...o, params: rules.remapIthReferences(o.params, ids) };
    if (o.paramsByMode?.ith) o = { ...o, paramsByMode: { ...o.paramsByMode, ith: rules.remapIthReferences(o.paramsByMode.ith, ids) } };
    return o;
  });
  const count = new Map<string, number>();
  for (const c of copies) if (c.groupId) count.set(c.groupId, (count.get(c.groupId) ?? 0) + 1);
  return { copies: copies.map((c) => (c.groupId && count.get(c.groupId) === 1 && !keepGroups.has(c.groupId) ? withField(c, 'groupId', undefined) : c)), ids };
}

const sameAxis = (a: SymmetryAxis, b: Pick<SymmetryAxis, 'count' | 'center' | 'angleDeg'>) => {
  const d = (((a.angleDeg - b.angleDeg) % 180) + 180) % 180;
  return a.count === b.count && Math.abs(a.center.x - b.center.x) <= 1e-7 && Math.abs(a.center.y - b.center.y) <= 1e-7 && Math.min(d, 180 - d) <= 1e-7;
};

export interface RelinkOptions {
  /** What the copy kept of the text generators its objects belong to. */
  readonly textCopies?: Readonly<Record<string, TextCopy>>;
  /** Source palette id to the id the copies use. */
  readonly colors?: ReadonlyMap<string, string>;
  /** How far the copies were moved, for text whose letters give no mapping. */
  readonly offset?: Point;
  /** The symmetry records taken when the copy was made (default: the project's). */
  readonly symmetryData?: SymmetryData;
  /** Re-create symmetry links whose members were all copied (default true). */
  readonly linkCopies?: boolean;
}

/**
 * Re-creates the copies' symmetry links, shape generators and text. `project`
 * already holds the copies; `sources[i]` is the object `copies[i]` was made from.
 */
export function relinkCopies(project: Project, sources: readonly DesignObject[], copies: readonly DesignObject[], options: RelinkOptions = {}): Project {
  const rules = derivedRules();
  const data = options.symmetryData ?? symmetrySnapshot(project);
  const idMap = new Map(sources.map((s, i) => [s.id, copies[i]!.id]));
  const shapeOf = (o: DesignObject) => {
    const g = o.genId ? (data.generators[o.genId] ?? project.generators?.[o.genId]) : undefined;
    return g?.kind === 'shape' ? (g as ShapeGenerator) : undefined;
  };
  const needsLinks = sources.some((s) => s.symmetry || s.stitchPlacement || shapeOf(s));
  let out = project;
  if (needsLinks) {
    const generators: Record<string, Generator> = { ...(project.generators ?? {}) };
    const groupNames: Record<string, string> = { ...(project.groupNames ?? {}) };
    const affines = new Map<string, Affine>();
    const next = new Map<string, DesignObject>();
    sources.forEach((s, i) => {
      let c: DesignObject = withField(copies[i]!, 'symmetry', undefined);
      const m = rules.similarityBetween(s.path, c.path) ?? affineBetween(s.path, c.path) ?? IDENTITY_AFFINE;
      affines.set(s.id, m);
      if (s.groupId && c.groupId && data.groupNames[s.groupId]) groupNames[c.groupId] = data.groupNames[s.groupId]!;
      if (c.stitchPlacement) c = { ...c, stitchPlacement: composeAffine(m, c.stitchPlacement) };
      const shape = shapeOf(s);
      const joined = s.symmetry && data.symmetryLinks[s.symmetry.linkId]?.joined;
      if (shape && !joined) {
        const placement = composeAffine(m, (shape.placement as Affine | null | undefined) ?? IDENTITY_AFFINE);
        const genId = randomUuid();
        generators[genId] = { ...deepCopy(shape), colorId: c.colorId, placement, stitch: rules.transformParams(c.params, invertAffine(placement)) };
        c = { ...c, genId };
      } else if (s.symmetry) c = withField(c, 'genId', undefined);
      if (s.genId && idMap.has(s.genId)) c = { ...c, genId: idMap.get(s.genId)! };
      c = mapFillParams(c, (p) => (p.guidePathId ? withField(p, 'guidePathId', idMap.get(p.guidePathId)) : p));
      const g = c.genId ? generators[c.genId] : undefined;
      if (g?.kind === 'shape' && c.params.mode === 'fill' && g.stitch.mode === 'fill') {
        generators[c.genId!] = { ...g, stitch: withField(g.stitch, 'guidePathId', c.params.guidePathId) };
      }
      next.set(c.id, c);
    });
    let axes: Record<string, SymmetryAxis> = { ...(project.symmetryAxes ?? {}) };
    const links: Record<string, SymmetryLink> = { ...(project.symmetryLinks ?? {}) };
    if (options.linkCopies !== false) {
      // An equal axis is reused; one is created only in a project without axes.
      const placeAxis = (moved: SymmetryAxis): SymmetryAxis | undefined => {
        const found = Object.values(axes).find((a) => sameAxis(a, moved));
        if (found || Object.keys(axes).length > 0) return found;
        const id = randomUuid();
        axes = { [id]: { ...moved, id } };
        return axes[id];
      };
      for (const link of Object.values(data.symmetryLinks)) {
        const axis = data.symmetryAxes[link.axisId];
        const members = sources.filter((s) => s.symmetry?.linkId === link.id);
        if (link.joined) {
          const copied = members.map((original) => ({ original, copy: next.get(idMap.get(original.id)!)! }));
          const memberIds = data.joinedMembers[link.id] ?? [];
          const m = affines.get(members[0]?.id ?? '') ?? IDENTITY_AFFINE;
          const relinked = axis && relinkJoinedCopy(link, axis, memberIds, copied, (id) => idMap.get(id), m, placeAxis, options.colors ?? new Map());
          if (!relinked) continue;
          links[relinked.link.id] = relinked.link;
          if (relinked.shape) generators[relinked.shape.id] = relinked.shape.generator;
          for (const [id, member] of relinked.members) next.set(id, member);
          continue;
        }
        if (!axis || !link.sourceIds.every((id) => idMap.has(id)) || members.length !== link.sourceIds.length * axis.count * 2) continue;
        const m = affines.get(link.sourceIds[0]!) ?? IDENTITY_AFFINE;
        const axisId = placeAxis({ ...axis, center: mapPoint(m, axis.center), angleDeg: affineAngle(m, axis.angleDeg) })?.id;
        if (!axisId) continue;
        const linkId = randomUuid();
        links[linkId] = { id: linkId, axisId, sourceIds: link.sourceIds.map((id) => idMap.get(id)!) };
        for (const s of members) {
          const c = next.get(idMap.get(s.id)!)!;
          next.set(c.id, { ...c, symmetry: { ...s.symmetry!, linkId, sourceId: idMap.get(s.symmetry!.sourceId) ?? s.symmetry!.sourceId } });
        }
      }
    }
    out = { ...out, objects: out.objects.map((o) => next.get(o.id) ?? o) };
    out = withMap(out, 'generators', generators);
    out = withMap(out, 'groupNames', groupNames);
    out = withMap(out, 'symmetryAxes', axes);
    out = withMap(out, 'symmetryLinks', links);
  }
  const placed = objectsById(out.objects);
  const relinked = copies.map((c) => placed.get(c.id) ?? c);
  return rules.rebuildTextCopies(out, sources, relinked, options.textCopies ?? {}, options.colors ?? new Map(), options.offset ?? { x: 0, y: 0 });
}

const isSingleCharacter = (c: unknown): c is string => typeof c === 'string' && [...c].length === 1;

/**
 * The character each letter of a text shows: its own mark, its stitch glyph's
 * character, the text's laid-out (outline) or non-blank characters by
 * position when the counts agree, else the one between the quotation marks
 * of a name such as Text „A“. Letters with none are left out.
 */
function memberCharacters(gen: Generator, members: readonly DesignObject[]): Record<string, string> {
  const text = 'text' in gen && typeof gen.text === 'string' ? gen.text : '';
  const laidOut = gen.kind === 'text' ? derivedRules().textCharacters(gen) : null;
  const nonBlank = [...text].filter((c) => !/\s/u.test(c));
  const out: Record<string, string> = {};
  members.forEach((m, i) => {
    const found = [
      m.textCharacter,
      m.stitchSource?.glyph.character,
      laidOut && laidOut.length === members.length ? laidOut[i] : undefined,
      nonBlank.length === members.length ? nonBlank[i] : undefined,
      /„(.+)“/u.exec(m.name)?.[1],
    ].find(isSingleCharacter);
    if (found !== undefined) out[m.id] = found;
  });
  return out;
}

/** What the clipboard keeps of the text generators some copied objects belong to. */
export function textCopiesOf(project: Project, objects: readonly DesignObject[]): Record<string, TextCopy> {
  const out: Record<string, TextCopy> = {};
  for (const o of objects) {
    const gen = o.genId ? project.generators?.[o.genId] : undefined;
    if (!gen || (gen.kind !== 'text' && gen.kind !== 'stitch-text') || out[o.genId!]) continue;
    const members = project.objects.filter((x) => x.genId === o.genId);
    const pathId = (gen as { pathId?: unknown }).pathId;
    const guide = typeof pathId === 'string' ? findObject(project, pathId) : undefined;
    const groupName = o.groupId ? project.groupNames?.[o.groupId] : undefined;
    out[o.genId!] = deepCopy({
      generator: gen,
      memberIds: members.map((m) => m.id),
      characters: memberCharacters(gen, members),
      ...(guide && { guide }),
      ...(groupName && { groupName }),
    });
  }
  return out;
}

/** Groups with a member outside the selection: copies join these groups instead of getting new ones. */
function partlySelectedGroups(project: Project, selected: ReadonlySet<string>): Set<string> {
  const partial = new Set<string>();
  for (const o of project.objects) if (o.groupId && !selected.has(o.id)) partial.add(o.groupId);
  return partial;
}

/**
 * Inserts a copy of each selected object after its source (runs of copies in
 * a new group after the run's last source; text letters after their
 * generator's last object), moved by (dx, dy).
 */
export function duplicateSelection(project: Project, selection: readonly string[], dx = 0, dy = 0): { project: Project; selection: string[] } | null {
  const selected = new Set(selection);
  const sources = project.objects.filter((o) => selected.has(o.id));
  if (sources.length === 0 || !Number.isFinite(dx) || !Number.isFinite(dy)) return null;
  const cloned = cloneObjects(sources, new Map(), partlySelectedGroups(project, selected));
  const copies = dx === 0 && dy === 0 ? cloned.copies : cloned.copies.map((c) => moveObject(c, dx, dy));
  const after = new Map<string, DesignObject[]>();
  const lastOfGenerator = (o: DesignObject) => {
    const g = o.genId ? project.generators?.[o.genId] : undefined;
    if (!g || (g.kind !== 'text' && g.kind !== 'stitch-text')) return o.id;
    return project.objects.filter((x) => x.genId === o.genId).at(-1)!.id;
  };
  const newGroup = (i: number) => copies[i]!.groupId !== undefined && copies[i]!.groupId !== sources[i]!.groupId;
  for (let i = 0; i < copies.length;) {
    if (newGroup(i)) {
      let j = i;
      while (j + 1 < copies.length && newGroup(j + 1) && copies[j + 1]!.groupId === copies[i]!.groupId) j++;
      const anchor = sources[j]!.id;
      after.set(anchor, [...(after.get(anchor) ?? []), ...copies.slice(i, j + 1)]);
      i = j + 1;
    } else {
      const anchor = lastOfGenerator(sources[i]!);
      after.set(anchor, [...(after.get(anchor) ?? []), copies[i]!]);
      i++;
    }
  }
  const objects = project.objects.flatMap((o) => [o, ...(after.get(o.id) ?? [])]);
  const placed = objectsById(objects);
  const next = relinkCopies(
    { ...project, objects },
    sources,
    copies.map((c) => placed.get(c.id)!),
    { textCopies: textCopiesOf(project, sources), offset: { x: dx, y: dy } },
  );
  return { project: next, selection: copies.map((c) => c.id) };
}
