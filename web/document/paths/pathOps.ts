// The page's path operations (web/engine/geometry.ts) on the model's
// read-only path records: the same functions, typed for model values.
import * as geometry from '../../engine/geometry';
import type { Path, Point } from '../model';

const asGeometry = (path: Path) => path as unknown as geometry.Path;
const asModel = (path: geometry.Path) => path as unknown as Path;

export const mapPath = (path: Path, f: (p: Point) => Point): Path => asModel(geometry.mapPath(asGeometry(path), f));
export const reversePath = (path: Path): Path => asModel(geometry.reversePath(asGeometry(path)));
export const restartSubpath = (path: Path, sub: number, index: number): Path => asModel(geometry.restartSubpath(asGeometry(path), sub, index));
export const rotatePath = (path: Path, radians: number, about: Point): Path => asModel(geometry.rotatePath(asGeometry(path), radians, about));
export const packPath = (path: Path): Float64Array => geometry.packPath(asGeometry(path));
export const unpackPath = (flat: Float64Array): Path => asModel(geometry.unpackPath(flat));
