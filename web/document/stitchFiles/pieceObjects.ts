// Turning a raw piece of a stitch document (a run of imported stitches
// between jumps) back into a design object: a running line when its stitches
// retrace a line, a fill when they sew rows over an area. The object is then
// compiled alone; a piece whose object sews nothing does not convert.
//
//   const live = pieceObject(piece, { reshaping, compileAlone });
//   if (live) block = { ...withStitches(piece, live.stitches), source: { object: live.object } };
import { randomUuid } from '../../platform/uuid';
import { devFreeze } from '../model';
import type { Anchor, DesignObject, Point, Stitch } from '../model';
import type { FillParams, RunningParams } from '../model/params';
import type { BlockReshaping, FillRegion } from '../../engine/stitchBlocks';
import { placedStitches, type StitchBlock } from './stitchBlocks';

export interface PieceConversion {
  readonly reshaping: Pick<BlockReshaping, 'detectSpine' | 'detectFill'>;
  /** The object's stitches compiled alone, without "end" and "colorChange"; throws on a compile failure. */
  compileAlone(object: DesignObject): Stitch[];
}

export interface ConvertedPiece {
  readonly object: DesignObject;
  readonly stitches: readonly Stitch[];
}

const needlePoints = (stitches: readonly Stitch[]): Point[] => stitches.filter((s) => s.cmd === 'stitch').map(({ x, y }) => ({ x, y }));
const dist = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);
const corner = (p: Point): Anchor => ({ p, hIn: null, hOut: null, smooth: false });

function compiled(object: DesignObject, conversion: PieceConversion): ConvertedPiece | null {
  const stitches = conversion.compileAlone(object);
  return stitches.length > 0 ? devFreeze({ object, stitches }) : null;
}

function fillObject(piece: StitchBlock, fill: FillRegion): DesignObject {
  const angleDeg = ((Math.round((-fill.angleRad * 180) / Math.PI) % 180) + 180) % 180;
  const params: FillParams = { mode: 'fill', angleDeg, spacingMm: fill.spacingMm, maxStitchLenMm: 3, underlay: 'none', pullCompMm: 0 };
  return {
    id: randomUuid(),
    name: piece.name || 'Fill',
    colorId: piece.color.id,
    path: { subpaths: fill.boundary.map((ring) => ({ anchors: ring.map(corner), closed: true })) },
    params,
    visible: true,
    locked: false,
  };
}

function lineObject(piece: StitchBlock, points: readonly Point[], spine: readonly Point[] | null, multiplier: number): DesignObject | null {
  if (points.length < 2) return null;
  let line = [...(spine ?? points)];
  const lengths = line
    .slice(1)
    .map((p, i) => dist(line[i]!, p))
    .sort((a, b) => a - b);
  const r = lengths[Math.floor(lengths.length / 2)] || 3;
  const closed = line.length >= 4 && dist(line[0]!, line[line.length - 1]!) <= 1.5 * r;
  if (closed && dist(line[0]!, line[line.length - 1]!) < 0.5 * r) line = line.slice(0, -1);
  const params: RunningParams = { mode: 'running', stitchLenMm: Math.min(5, Math.max(1, r)), ...(spine && multiplier >= 2.5 && { bean: true as const }) };
  return {
    id: randomUuid(),
    name: piece.name || 'Linie',
    colorId: piece.color.id,
    path: { subpaths: [{ anchors: line.map(corner), closed }] },
    params,
    visible: true,
    locked: false,
  };
}

/**
 * The design object a raw piece was sewn from, with its stitches compiled
 * alone, or null when it is neither a line nor a fill that sews. A fill is
 * only taken when its outline is not as dense as the stitches themselves
 * (0.75 ring points per stitch): then it is the stitches' own path, not an
 * outline.
 */
export function pieceObject(piece: StitchBlock, conversion: PieceConversion): ConvertedPiece | null {
  const stitches = placedStitches(piece);
  const points = needlePoints(stitches);
  const spine = conversion.reshaping.detectSpine(points);
  if (spine) {
    const line = lineObject(piece, points, spine.spine, spine.multiplier);
    return line && compiled(line, conversion);
  }
  const fill = conversion.reshaping.detectFill(stitches);
  if (fill && fill.boundary.length > 0) {
    const ringPoints = fill.boundary.reduce((n, ring) => n + ring.length, 0);
    const outlineOnly = !(points.length > 0 && ringPoints >= 0.75 * points.length);
    const converted = outlineOnly ? compiled(fillObject(piece, fill), conversion) : null;
    if (converted) return converted;
  }
  const line = lineObject(piece, points, null, 0);
  return line && compiled(line, conversion);
}
