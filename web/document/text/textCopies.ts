// Copies of lettering: the letters of an outline or stitch text that were
// copied, pasted or duplicated stay lettering. A text whose letters were all
// copied becomes a new generator with the same settings, moved as its first letter
// moved; letters copied alone become single-letter texts in the pose they
// were pasted in; a letter whose character is unknown becomes a plain object.
//
//   const next = rebuildTextCopies(project, sources, copies, textCopiesOf(before, sources), colors, offset);
import { derivedRules, type TextCopy } from '../derivedRules';
import type { Affine, DesignObject, Generator, Point, Project } from '../model';
import { affineBetween, boundsCenter, fittedAffine, hasBounds, mapPoint, mirrors, pathBounds } from '../paths/paths';
import { deepCopy, withField, withMap } from '../projectRecords';
import { randomUuid } from '../../platform/uuid';

type TextGenerator = Record<string, unknown> & { kind: 'text' | 'stitch-text'; text: string; origin: Point; rotationDeg: number };

const GUIDE_FIELDS = ['pathId', 'pathAnchor', 'align', 'baselineOffsetMm'] as const;

function withoutGuide(lettering: TextGenerator): TextGenerator {
  let out = lettering;
  for (const key of GUIDE_FIELDS) out = withField(out, key, undefined);
  return out;
}

function recolored(lettering: TextGenerator, colors: ReadonlyMap<string, string>): TextGenerator {
  const color = (id: unknown) => (typeof id === 'string' ? (colors.get(id) ?? id) : id);
  let out: TextGenerator = { ...lettering, colorId: color(lettering.colorId) };
  const threads = lettering.threadColorIds as Record<string, string> | undefined;
  if (threads) out = { ...out, threadColorIds: Object.fromEntries(Object.entries(threads).map(([hex, id]) => [hex, color(id) as string])) };
  return out;
}

const normalizedDeg = (deg: number) => ((deg % 360) + 360) % 360;

/** A single-letter text in the pose of the pasted letter: fitted against a fresh letter at the origin, else centred with the pose left to the next edit. */
function singleLetter(lettering: TextGenerator, character: string, copy: DesignObject): TextGenerator {
  const rules = derivedRules();
  let letter: TextGenerator = { ...withoutGuide(lettering), text: character, origin: { x: 0, y: 0 }, rotationDeg: 0 };
  if (letter.kind === 'stitch-text') letter = { ...letter, font: rules.subsetStitchFont(letter.font, [character]) };
  const { mirrorX: _x, mirrorY: _y, copyPosePending: _p, ...plain } = letter;
  let fresh: DesignObject[] | null = null;
  try {
    const gen = plain as unknown as Generator;
    fresh = lettering.kind === 'text' ? rules.buildTextObjects('fit', gen, [], null, true) : rules.layoutStitchText('fit', gen, [], null);
  } catch {
    fresh = null;
  }
  const m = fresh?.length === 1 ? fittedAffine(fresh[0]!.path, copy.path) : null;
  if (m) {
    const scale = Math.hypot(m[0], m[1]);
    return {
      ...(plain as TextGenerator),
      origin: mapPoint(m, { x: 0, y: 0 }),
      rotationDeg: normalizedDeg((Math.atan2(m[1], m[0]) * 180) / Math.PI),
      ...(mirrors(m) && { mirrorY: true }),
      ...(lettering.kind === 'text' && Math.abs(scale - 1) > 1e-9 && { heightMm: (lettering.heightMm as number) * scale }),
    };
  }
  const box = pathBounds(copy.path);
  return { ...(plain as TextGenerator), origin: hasBounds(box) ? boundsCenter(box) : { x: 0, y: 0 }, copyPosePending: true };
}

/**
 * The project with the copies of text letters turned back into text (see the
 * file comment). `copies[i]` was made from `sources[i]`; `colors` maps the
 * sources' palette ids to the copies'; `offset` is how far the paste moved
 * them, used where the first letter gives no mapping.
 */
export function rebuildTextCopies(
  project: Project,
  sources: readonly DesignObject[],
  copies: readonly DesignObject[],
  textCopies: Readonly<Record<string, TextCopy>>,
  colors: ReadonlyMap<string, string>,
  offset: Point,
): Project {
  const copyOf = new Map(sources.map((s, i) => [s.id, copies[i]!]));
  const replaced = new Map<string, DesignObject>();
  const inserted = new Map<string, DesignObject>();
  const generators: Record<string, Generator> = { ...(project.generators ?? {}) };
  const groupNames: Record<string, string> = { ...(project.groupNames ?? {}) };
  let touched = false;
  for (const [sourceGenId, copy] of Object.entries(textCopies)) {
    const pasted = copy.memberIds.filter((id) => copyOf.has(id));
    if (pasted.length === 0) continue;
    touched = true;
    const lettering = recolored(deepCopy(copy.generator) as unknown as TextGenerator, colors);
    if (pasted.length === copy.memberIds.length) {
      const genId = randomUuid();
      const first = copy.memberIds[0]!;
      const source = sources.find((s) => s.id === first)!;
      const m: Affine = affineBetween(source.path, copyOf.get(first)!.path) ?? [1, 0, 0, 1, offset.x, offset.y];
      let next: TextGenerator = { ...lettering, origin: mapPoint(m, lettering.origin) };
      if (next.pathAnchor) next = { ...next, pathAnchor: mapPoint(m, next.pathAnchor as Point) };
      const pathId = typeof lettering.pathId === 'string' ? lettering.pathId : undefined;
      if (pathId !== undefined) {
        const guideCopy = copyOf.get(pathId);
        if (guideCopy) next = { ...next, pathId: guideCopy.id };
        else if (copy.guide) {
          // The guide stays behind: a hidden copy of it keeps the text's shape.
          const hidden: DesignObject = {
            ...deepCopy(copy.guide),
            id: randomUuid(),
            params: { mode: 'none' },
            visible: false,
            groupId: genId,
          };
          const { genId: _g, ...plainGuide } = hidden;
          inserted.set(copyOf.get(first)!.id, plainGuide as DesignObject);
          next = { ...next, pathId: plainGuide.id };
        } else next = withoutGuide(next);
      }
      generators[genId] = next as unknown as Generator;
      if (copy.groupName) groupNames[genId] = copy.groupName;
      for (const id of copy.memberIds) {
        const c = copyOf.get(id)!;
        const character = copy.characters[id];
        replaced.set(c.id, { ...c, genId, groupId: genId, ...(character !== undefined && lettering.kind === 'text' && { textCharacter: character }) });
      }
      continue;
    }
    let looseGroup: string | undefined;
    for (const id of pasted) {
      const c = copyOf.get(id)!;
      const character = copy.characters[id];
      if (character === undefined) {
        looseGroup ??= randomUuid();
        const { genId: _g, textCharacter: _t, ...plain } = c;
        replaced.set(c.id, { ...plain, groupId: looseGroup });
        continue;
      }
      const genId = randomUuid();
      generators[genId] = singleLetter(lettering, character, c) as unknown as Generator;
      replaced.set(c.id, { ...c, genId, groupId: genId, ...(lettering.kind === 'text' && { textCharacter: character }) });
    }
  }
  if (!touched) return project;
  const objects: DesignObject[] = [];
  for (const o of project.objects) {
    const guide = inserted.get(o.id);
    if (guide) objects.push(guide);
    objects.push(replaced.get(o.id) ?? o);
  }
  let out: Project = { ...project, objects };
  out = withMap(out, 'generators', generators);
  out = withMap(out, 'groupNames', groupNames);
  return out;
}
