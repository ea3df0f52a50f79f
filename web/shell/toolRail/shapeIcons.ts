// The shape flyout's icons: each shape kind drawn by the shapes generator in
// a 24 by 24 box, 22 units along its longer side and centred at (12, 12),
// with the kind's own width-to-height ratio. The moon's outline leaves its
// box on one side, so it is centred again on its own bounds.
//
//   <path d={shapeIcon('star')} />
import { translatePath } from '../../engine/geometry';
import { generateShapePath, SHAPE_KINDS } from '../../document/generators/shapes';
import type { ShapeBox } from '../../document/model';
import { pathBounds } from '../../document/paths/paths';
import { pathData } from '../../document/paths/pathData';

const SIDE = 22;
const CENTRE = 12;

/** The icon box of a shape whose width is `ratio` times its height. */
export function shapeIconBox(ratio: number): ShapeBox {
  const w = ratio >= 1 ? SIDE : SIDE * ratio;
  const h = ratio >= 1 ? SIDE / ratio : SIDE;
  return { x: CENTRE - w / 2, y: CENTRE - h / 2, w, h };
}

const icons = new Map<string, string>();

/** SVG path data of the shape's icon in the 24 by 24 box; empty for a kind the generator does not know. */
export function shapeIcon(shape: string): string {
  let d = icons.get(shape);
  if (d !== undefined) return d;
  const kind = SHAPE_KINDS.find((k) => k.shape === shape);
  if (!kind) return '';
  let path = generateShapePath(shape, shapeIconBox(kind.ratio), kind.defaults);
  if (shape === 'moon') {
    const b = pathBounds(path);
    path = translatePath(path, CENTRE - (b.minX + b.maxX) / 2, 0);
  }
  d = pathData(path);
  icons.set(shape, d);
  return d;
}
