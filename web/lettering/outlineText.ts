// The outline-text generator: a text generator's letters as design objects,
// one per drawn glyph, in satin or fill, set straight about the origin or
// along a guide line; and the generator brought up to date when its letters
// were moved, turned or mirrored on the canvas.
//
//   const objects = generateOutlineText(font, genId, textGen, previous, null, false);
//   const synced = syncTextFromObjects(font, textGen, members);
import type { FollowedLine } from '../document/derivedRules';
import type { DesignObject, Path, Point } from '../document/model';
import type { StitchParams } from '../document/model/params';
import { fittedAffine, isRigid, mapAnchors, mapPoint, mirrors, type Bounds } from '../document/paths/paths';
import type { TextGenerator } from '../document/text/textGenerators';
import { arcPositionOnClosedPath, closedPathBaseArc } from '../document/text/textLayout';
import { PolylineWalker } from '../engine/geometry';
import { randomUuid } from '../platform/uuid';
import { newFillParams, newSatinParams } from '../stores/settings/settingsStore';
import type { LetteringFont } from './fontFront';
import { layoutOutlineText, resolvedStitchMode, type ResolvedStitchMode } from './outlineLayout';

/** The default parameters of a resolved mode: fill, or satin with the mode's style. */
export function modeParams(mode: ResolvedStitchMode): StitchParams {
  if (mode === 'fill') return newFillParams() as unknown as StitchParams;
  return { ...(newSatinParams() as unknown as StitchParams), style: mode === 'satin-contour' ? 'contour' : 'centerline' } as StitchParams;
}

/** The mode a text's letters get: the text's own (resolved), satin along the centre line without one. */
export const textGenMode = (font: LetteringFont, textGen: TextGenerator): ResolvedStitchMode =>
  textGen.stitchMode ? resolvedStitchMode(font, textGen.heightMm, textGen.stitchMode) : 'satin-centerline';

/** A letter's parameters: the mode's own for a new letter; a previous letter's, unless the mode changed (satin keeps its settings and takes the new style). */
function letterParams(chosen: StitchParams, previous: DesignObject | undefined, applyModeChange: boolean): StitchParams {
  if (!previous) return chosen;
  const before = previous.params;
  if (!applyModeChange) return before;
  if (before.mode === 'satin' && chosen.mode === 'satin') return { ...before, style: chosen.style } as StitchParams;
  return before.mode === chosen.mode ? before : chosen;
}

const boxCenterX = (path: Path) => {
  let min = Infinity;
  let max = -Infinity;
  for (const s of path.subpaths)
    for (const a of s.anchors) {
      min = Math.min(min, a.p.x);
      max = Math.max(max, a.p.x);
    }
  return (min + max) / 2;
};

const rotate = (p: Point, cos: number, sin: number): Point => ({ x: p.x * cos - p.y * sin, y: p.x * sin + p.y * cos });

/** The straight placement: block centred on the origin, mirrored about it, turned about it. */
function straightPlacer(textGen: TextGenerator, bounds: Bounds): (path: Path) => Path {
  const h = (bounds.minX + bounds.maxX) / 2;
  const d = (bounds.minY + bounds.maxY) / 2;
  const t = (textGen.rotationDeg * Math.PI) / 180;
  const cos = Math.cos(t);
  const sin = Math.sin(t);
  return (path) =>
    mapAnchors(path, (p) => {
      let x = p.x - h;
      let y = p.y - d;
      if (textGen.mirrorX) x = -x;
      if (textGen.mirrorY) y = -y;
      const r = rotate({ x, y }, cos, sin);
      return { x: textGen.origin.x + r.x, y: textGen.origin.y + r.y };
    });
}

/** The glyphs placed along the guide: compressed to fit, aligned, each turned to the guide's tangent at its centre. */
function guidePlacer(textGen: TextGenerator, bounds: Bounds, line: FollowedLine, walker: PolylineWalker): (path: Path) => Path {
  const length = walker.length;
  const width = bounds.maxX - bounds.minX;
  const squeeze = width > length && width > 0 ? length / width : 1;
  const start = line.closed ? (textGen.pathAnchor ? arcPositionOnClosedPath(line.points, textGen.pathAnchor) : closedPathBaseArc(line.points)) : 0;
  const aligned = textGen.align === 'center' ? (length - width * squeeze) / 2 : textGen.align === 'end' ? length - width * squeeze : 0;
  const offset = textGen.baselineOffsetMm ?? 0;
  return (path) => {
    const r = boxCenterX(path);
    let s = start + aligned + (r - bounds.minX) * squeeze;
    if (line.closed && length > 0) s = ((s % length) + length) % length;
    const { p, tangent } = walker.at(s);
    const normal = { x: -tangent.y, y: tangent.x };
    return mapAnchors(path, (q) => {
      let x = q.x - r;
      let y = q.y;
      if (textGen.mirrorX) x = -x;
      if (textGen.mirrorY) y = -y;
      const turned = rotate({ x, y }, tangent.x, tangent.y);
      return { x: p.x + turned.x + normal.x * offset, y: p.y + turned.y + normal.y * offset };
    });
  };
}

/**
 * The letters of an outline text: null when the font is not loaded, empty
 * when nothing is drawn. Ids, rotations and stops carry over from the
 * previous letters at the same positions; their parameters too, unless
 * `applyModeChange` asks for the text's mode.
 */
export function generateOutlineText(
  font: LetteringFont | undefined,
  genId: string,
  textGen: TextGenerator,
  previous: readonly DesignObject[],
  line: FollowedLine | null,
  applyModeChange: boolean,
): DesignObject[] | null {
  if (!font) return null;
  const layout = layoutOutlineText(font, textGen.text, textGen);
  if (!layout.bounds || layout.glyphs.length === 0) return [];
  const chosen = modeParams(textGenMode(font, textGen));
  const walker = textGen.pathId !== undefined && line && line.points.length >= 2 ? new PolylineWalker(line.points, line.closed) : null;
  try {
    const place = walker ? guidePlacer(textGen, layout.bounds, line!, walker) : straightPlacer(textGen, layout.bounds);
    const rotation = (k: number) => previous[k]?.rotationDeg ?? previous[0]?.rotationDeg;
    return layout.glyphs.map((g, k) => {
      const before = previous[k];
      const rotationDeg = rotation(k);
      return {
        id: before?.id ?? randomUuid(),
        name: `Text „${g.char}“`,
        path: place(g.path),
        colorId: before?.colorId ?? textGen.colorId,
        params: letterParams(chosen, before, applyModeChange),
        visible: true,
        locked: false,
        groupId: genId,
        genId,
        textCharacter: g.char,
        ...(rotationDeg !== undefined && { rotationDeg }),
        ...(before?.stopAfter && { stopAfter: true as const }),
      };
    });
  } finally {
    walker?.dispose();
  }
}

const angleOf = (m: readonly number[]) => (Math.atan2(m[1]!, m[0]!) * 180) / Math.PI;
const normalizedDeg = (deg: number) => {
  const d = ((deg % 360) + 360) % 360;
  return Math.abs(d - 360) < 1e-9 ? 0 : d;
};

/**
 * The text generator brought up to date with its letters on the canvas: when the
 * letters stand where a fresh generation would put them after one rigid
 * move (fitted on the first letter), the origin, rotation and mirror follow
 * that move. A pending pose of a pasted single letter also takes its scale
 * as a new height. Texts on a guide follow the guide and stay as they are.
 */
export function syncTextFromObjects(font: LetteringFont | undefined, textGen: TextGenerator, objects: readonly DesignObject[]): TextGenerator {
  if (!font || objects.length === 0 || textGen.pathId !== undefined) return textGen;
  const fresh = generateOutlineText(font, 'sync', textGen, [], null, false);
  const first = fresh?.[0];
  if (!first) return textGen;
  const m = fittedAffine(first.path, objects[0]!.path);
  if (!m) return textGen;
  const still = Math.abs(m[0] - 1) < 1e-9 && Math.abs(m[1]) < 1e-9 && Math.abs(m[2]) < 1e-9 && Math.abs(m[3] - 1) < 1e-9;
  if (still && Math.abs(m[4]) < 1e-9 && Math.abs(m[5]) < 1e-9 && !textGen.copyPosePending) return textGen;
  const scale = Math.hypot(m[0], m[1]);
  if (!textGen.copyPosePending && !isRigid(m)) return textGen;
  const { copyPosePending: _done, mirrorY: _mirror, ...rest } = textGen;
  // A mirroring move reflects about the turned x axis: R(a)·My·R(r) = R(a - r)·My, so the turn subtracts and mirrorY toggles.
  const flipped = mirrors(m);
  const mirrorY = flipped ? !textGen.mirrorY : !!textGen.mirrorY;
  return {
    ...rest,
    origin: mapPoint(m, textGen.origin),
    rotationDeg: normalizedDeg(flipped ? angleOf(m) - textGen.rotationDeg : angleOf(m) + textGen.rotationDeg),
    ...(mirrorY && { mirrorY: true as const }),
    ...(textGen.copyPosePending && scale > 0 && Number.isFinite(scale) && { heightMm: textGen.heightMm * scale }),
  };
}
