// Reshaping the bare stitches of a stitch document's blocks: turning and
// scaling them, re-spacing scaled runs so their stitches stay sewable,
// and recognising what a run was sewn as (a line sewn back and forth, or a
// fill with its rows and outline), so the block can become a design object.
//
// Recognition and re-spacing are the engine's, under the engine's names; the
// page packs the stitches into typed arrays for its binding and unwraps its
// replies (an EngineError for arrays that do not pair up).
//
//   const reshaping = blockReshaping(loadedEngine());
//   const bigger = reshaping.scaleStitches(stitches, 1.5, 1.5, centre);
//   const sewable = reshaping.respaceStitches(bigger, { maxLen: 5, minLen: 0.6, devTol: 0.2 });
import type { Point, Stitch } from '../document/model';
import { COMMANDS } from './plan';
import { unwrap, type EngineReply } from './reply';

export interface Spine {
  readonly spine: readonly Point[];
  /** Points per spine point: about the number of passes. */
  readonly multiplier: number;
}

export interface FillRegion {
  /** Row direction in [0, π). */
  readonly angleRad: number;
  readonly spacingMm: number;
  /** Outline rings, the largest first. */
  readonly boundary: readonly (readonly Point[])[];
}

export interface Respacing {
  readonly maxLen: number;
  readonly minLen: number;
  readonly devTol: number;
}

export interface BlockReshaping {
  rotateStitches(stitches: readonly Stitch[], radians: number, centre: Point): Stitch[];
  scaleStitches(stitches: readonly Stitch[], fx: number, fy: number, centre: Point): Stitch[];
  longestStitch(stitches: readonly Stitch[]): number;
  respaceStitches(stitches: readonly Stitch[], options: Respacing): Stitch[];
  /** The line a run of points sews back and forth over, or null. */
  detectSpine(points: readonly Point[]): Spine | null;
  /** The fill a block's longest run of stitches sews, or null. */
  detectFill(stitches: readonly Stitch[]): FillRegion | null;
}

/** The functions of the engine's binding this module calls. */
export interface ReshapingBinding {
  respaceStitches(
    xy: Float64Array,
    commands: Uint8Array,
    maxLen: number,
    minLen: number,
    devTol: number,
  ): EngineReply<{ xy: Float64Array; commands: Uint8Array }>;
  longestStitch(xy: Float64Array, commands: Uint8Array): EngineReply<number>;
  detectSpine(xy: Float64Array): EngineReply<{ spine: Float64Array; multiplier: number } | null>;
  detectFill(xy: Float64Array, commands: Uint8Array): EngineReply<{ angleRad: number; spacingMm: number; boundary: Float64Array; offsets: Uint32Array } | null>;
}

const CODE_OF = new Map(COMMANDS.map((c, i) => [c as string, i]));

function pack(stitches: readonly Stitch[]): { xy: Float64Array; commands: Uint8Array } {
  const xy = new Float64Array(stitches.length * 2);
  const commands = new Uint8Array(stitches.length);
  stitches.forEach((s, i) => {
    xy[2 * i] = s.x;
    xy[2 * i + 1] = s.y;
    commands[i] = CODE_OF.get(s.cmd)!;
  });
  return { xy, commands };
}

function unpack(xy: Float64Array, commands: Uint8Array): Stitch[] {
  const out: Stitch[] = new Array(commands.length);
  for (let i = 0; i < commands.length; i++) out[i] = { x: xy[2 * i]!, y: xy[2 * i + 1]!, cmd: COMMANDS[commands[i]!] ?? 'stitch' };
  return out;
}

function pointsOf(xy: Float64Array, from = 0, to = xy.length / 2): Point[] {
  const out: Point[] = [];
  for (let i = from; i < to; i++) out.push({ x: xy[2 * i]!, y: xy[2 * i + 1]! });
  return out;
}

/** The stitches with their points mapped by the affine map [a, b, c, d, e, f]: x' = a x + c y + e, y' = b x + d y + f. */
function mapStitches(stitches: readonly Stitch[], [a, b, c, d, e, f]: readonly [number, number, number, number, number, number]): Stitch[] {
  // One literal of one shape per stitch: a design of 100,000 stitches turns in a few milliseconds.
  const out: Stitch[] = new Array(stitches.length);
  for (let i = 0; i < stitches.length; i++) {
    const s = stitches[i]!;
    out[i] = { x: a * s.x + c * s.y + e, y: b * s.x + d * s.y + f, cmd: s.cmd };
  }
  return out;
}

export function blockReshaping(binding: ReshapingBinding): BlockReshaping {
  return {
    rotateStitches(stitches, radians, c) {
      const cos = Math.cos(radians);
      const sin = Math.sin(radians);
      return mapStitches(stitches, [cos, sin, -sin, cos, c.x - c.x * cos + c.y * sin, c.y - c.x * sin - c.y * cos]);
    },
    scaleStitches: (stitches, fx, fy, c) => mapStitches(stitches, [fx, 0, 0, fy, c.x - fx * c.x, c.y - fy * c.y]),
    longestStitch(stitches) {
      const { xy, commands } = pack(stitches);
      return unwrap(binding.longestStitch(xy, commands));
    },
    respaceStitches(stitches, { maxLen, minLen, devTol }) {
      const { xy, commands } = pack(stitches);
      const out = unwrap(binding.respaceStitches(xy, commands, maxLen, minLen, devTol));
      return unpack(out.xy, out.commands);
    },
    detectSpine(points) {
      const xy = new Float64Array(points.length * 2);
      points.forEach((p, i) => {
        xy[2 * i] = p.x;
        xy[2 * i + 1] = p.y;
      });
      const found = unwrap(binding.detectSpine(xy));
      return found && { spine: pointsOf(found.spine), multiplier: found.multiplier };
    },
    detectFill(stitches) {
      const { xy, commands } = pack(stitches);
      const found = unwrap(binding.detectFill(xy, commands));
      if (!found) return null;
      const rings: Point[][] = [];
      for (let r = 0; r + 1 < found.offsets.length; r++) rings.push(pointsOf(found.boundary, found.offsets[r]!, found.offsets[r + 1]!));
      return { angleRad: found.angleRad, spacingMm: found.spacingMm, boundary: rings };
    },
  };
}
