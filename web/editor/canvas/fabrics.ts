// What lies under the stitches: the fill tint of closed objects and the
// fabric swatch of textured appliqués (teddy, waffle, smooth), each drawn
// from a seeded generator so a swatch looks the same every time. Tiles wrap:
// every stroke is repeated in the neighbouring tiles.
//
//   paintUnder(ctx, object, palette, pxPerMm, dpr);   // ctx scaled to millimetres
import type { DesignObject, PaletteEntry, Path } from '../../document/model';
import { shade } from '../render/threadColors';
import { normalizeHex } from '../threads/colorPicker';

/** The object's path as a canvas path (curves from the anchors' handles). */
export function path2dOf(path: Path): Path2D {
  const p = new Path2D();
  for (const sp of path.subpaths) {
    const a = sp.anchors;
    if (a.length === 0) continue;
    p.moveTo(a[0]!.p.x, a[0]!.p.y);
    const seg = (from: (typeof a)[number], to: (typeof a)[number]) => {
      if (from.hOut || to.hIn) {
        const c1 = from.hOut ?? from.p;
        const c2 = to.hIn ?? to.p;
        p.bezierCurveTo(c1.x, c1.y, c2.x, c2.y, to.p.x, to.p.y);
      } else p.lineTo(to.p.x, to.p.y);
    };
    for (let i = 1; i < a.length; i++) seg(a[i - 1]!, a[i]!);
    if (sp.closed) {
      seg(a[a.length - 1]!, a[0]!);
      p.closePath();
    }
  }
  return p;
}

const hasClosedContour = (o: DesignObject) => o.path.subpaths.some((s) => s.closed && s.anchors.length > 2);

const FABRIC_DEFAULT = '#c4b8a8';

/**
 * The fabric colour as six hex digits, which the swatch's shades and fades
 * need: "#rgb" written out, any text that is no hex colour the default
 * fabric (the model keeps whatever text it was given).
 */
export const fabricColour = (hex: string | undefined): string => (hex === undefined ? null : normalizeHex(hex)) ?? FABRIC_DEFAULT;

interface Applique {
  readonly fabricHex?: string;
  readonly fabric?: string;
}

/** A textured appliqué: one whose fabric is a swatch rather than a tint. */
export function isTexturedApplique(o: DesignObject): boolean {
  const fabric = (o.params as Applique).fabric;
  return o.params.mode === 'applique' && fabric !== undefined && fabric !== 'tint';
}

/** The tint under an object, or null: appliqué fabric at 0.55, fills and closed satins in their thread at 0.14. */
export function tintOf(o: DesignObject, palette: readonly PaletteEntry[]): { readonly color: string; readonly alpha: number } | null {
  const mode = o.params.mode;
  if ((mode !== 'fill' && mode !== 'applique' && mode !== 'satin') || !hasClosedContour(o)) return null;
  if (mode === 'applique') return { color: fabricColour((o.params as Applique).fabricHex), alpha: 0.55 };
  return { color: palette.find((p) => p.id === o.colorId)?.hex ?? '#808080', alpha: 0.14 };
}

/** Seeded linear congruential numbers in [0, 1). */
export function lcg(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 4294967296;
  };
}

export const tileMm = (fabric: string): number => (fabric === 'teddy' ? 16 : fabric === 'waffle' ? 6 : 3);
export const tilePixels = (fabric: string, pxPerMm: number, dpr: number): number => Math.min(512, Math.max(32, Math.round(tileMm(fabric) * pxPerMm * dpr)));

/** Draws `stroke` at every offset of the 3 x 3 tiles around the tile, so the tile wraps. */
function wrapped(t: number, stroke: (dx: number, dy: number) => void): void {
  for (let oy = -1; oy <= 1; oy++) for (let ox = -1; ox <= 1; ox++) stroke(ox * t, oy * t);
}

function teddy(ctx: CanvasRenderingContext2D, t: number, hex: string): void {
  const rnd = lcg(32465);
  ctx.fillStyle = shade(hex, -0.05);
  ctx.fillRect(0, 0, t, t);
  const layers: [number, number, number, number][] = [
    [0.16, 26, 0.16, 0.34],
    [0.07, 90, 0.2, 0.34],
    [0.03, 220, 0.26, 0.3],
  ];
  for (const [r, count, amount, alpha] of layers) {
    for (let i = 0; i < count; i++) {
      const x = rnd() * t;
      const y = rnd() * t;
      const radius = t * r * (0.6 + 0.8 * rnd());
      const light = rnd() < 0.55;
      const color = shade(hex, light ? amount : -0.9 * amount);
      wrapped(t, (dx, dy) => {
        const g = ctx.createRadialGradient(x + dx, y + dy, 0, x + dx, y + dy, radius);
        g.addColorStop(0, color);
        g.addColorStop(1, `${color}00`);
        ctx.globalAlpha = alpha;
        ctx.fillStyle = g;
        ctx.beginPath();
        ctx.arc(x + dx, y + dy, radius, 0, Math.PI * 2);
        ctx.fill();
      });
    }
  }
  ctx.lineWidth = Math.max(0.6, 0.004 * t);
  ctx.globalAlpha = 0.22;
  for (let i = 0; i < 900; i++) {
    const x = rnd() * t;
    const y = rnd() * t;
    const len = t * (0.006 + 0.018 * rnd());
    const a = rnd() * Math.PI * 2;
    ctx.strokeStyle = shade(hex, rnd() < 0.5 ? 0.3 : -0.28);
    wrapped(t, (dx, dy) => {
      ctx.beginPath();
      ctx.moveTo(x + dx, y + dy);
      ctx.lineTo(x + dx + Math.cos(a) * len, y + dy + Math.sin(a) * len);
      ctx.stroke();
    });
  }
}

function waffle(ctx: CanvasRenderingContext2D, t: number, hex: string): void {
  ctx.fillStyle = shade(hex, -0.1);
  ctx.fillRect(0, 0, t, t);
  const cell = t / 2;
  const inset = cell * 0.12;
  const size = cell - 2 * inset;
  for (let gy = 0; gy < 2; gy++) {
    for (let gx = 0; gx < 2; gx++) {
      const x = gx * cell + inset;
      const y = gy * cell + inset;
      const g = ctx.createLinearGradient(x, y, x + size, y + size);
      g.addColorStop(0, shade(hex, 0.11));
      g.addColorStop(0.55, shade(hex, 0.02));
      g.addColorStop(1, shade(hex, -0.07));
      ctx.globalAlpha = 1;
      ctx.fillStyle = g;
      ctx.beginPath();
      ctx.roundRect(x, y, size, size, size * 0.3);
      ctx.fill();
      ctx.globalAlpha = 0.4;
      ctx.strokeStyle = shade(hex, 0.24);
      ctx.lineWidth = Math.max(0.7, 0.03 * cell);
      ctx.stroke();
    }
  }
}

function smooth(ctx: CanvasRenderingContext2D, t: number, hex: string): void {
  const rnd = lcg(20908);
  ctx.fillStyle = hex;
  ctx.fillRect(0, 0, t, t);
  const stripe = t / 14;
  ctx.globalAlpha = 0.5;
  for (let i = 0; i < 14; i++) {
    ctx.fillStyle = shade(hex, i % 2 === 0 ? 0.05 : -0.05);
    ctx.fillRect(i * stripe, 0, stripe / 2, t);
    ctx.fillStyle = shade(hex, i % 2 === 0 ? -0.04 : 0.04);
    ctx.fillRect(0, i * stripe, t, stripe / 2);
  }
  ctx.globalAlpha = 0.25;
  for (let i = 0; i < 196; i++) {
    const x = rnd() * t;
    const y = rnd() * t;
    ctx.fillStyle = shade(hex, rnd() < 0.5 ? 0.06 : -0.06);
    wrapped(t, (dx, dy) => ctx.fillRect(x + dx, y + dy, stripe / 2, stripe / 2));
  }
}

const PAINTERS: Record<string, (ctx: CanvasRenderingContext2D, t: number, hex: string) => void> = { teddy, waffle, smooth };

const MAX_SWATCHES = 24;
const swatches = new Map<string, HTMLCanvasElement>();

/** The fabric's tile of `px` pixels in the colour; the 24 most recent are kept. */
export function swatchTile(fabric: string, hex: string, px: number, doc: Document = document): HTMLCanvasElement {
  const key = `${fabric}|${hex}|${px}`;
  const hit = swatches.get(key);
  if (hit) {
    swatches.delete(key);
    swatches.set(key, hit);
    return hit;
  }
  const tile = doc.createElement('canvas');
  tile.width = tile.height = px;
  const ctx = tile.getContext('2d')!;
  (PAINTERS[fabric] ?? smooth)(ctx, px, hex);
  swatches.set(key, tile);
  if (swatches.size > MAX_SWATCHES) swatches.delete(swatches.keys().next().value!);
  return tile;
}

/** Paints what lies under the object's stitches on a context scaled to millimetres. */
export function paintUnder(
  ctx: CanvasRenderingContext2D,
  o: DesignObject,
  palette: readonly PaletteEntry[],
  pxPerMm: number,
  dpr: number,
  dx = 0,
  dy = 0,
): void {
  const tint = tintOf(o, palette);
  if (!tint) return;
  ctx.save();
  ctx.translate(dx, dy);
  const path = path2dOf(o.path);
  if (isTexturedApplique(o)) {
    const fabric = (o.params as Applique).fabric!;
    const px = tilePixels(fabric, pxPerMm, dpr);
    const pattern = ctx.createPattern(swatchTile(fabric, tint.color, px), 'repeat')!;
    const k = tileMm(fabric) / px;
    pattern.setTransform(new DOMMatrix([k, 0, 0, k, 0, 0]));
    ctx.fillStyle = pattern;
    ctx.globalAlpha = 1;
  } else {
    ctx.fillStyle = tint.color;
    ctx.globalAlpha = tint.alpha;
  }
  ctx.fill(path, 'evenodd');
  ctx.restore();
}
