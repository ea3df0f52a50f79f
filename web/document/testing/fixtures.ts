// Small design objects for page tests: rectangles, lines and fills with
// ids of the test's choosing, on a fresh project.
import { installGeometryEngine } from '../../engine/geometry';
import { defaultSettings } from '../../stores/settings/defaults';
import { newProject, type DesignObject, type Path, type Point, type Project } from '../model';
import type { FillParams, StitchParams } from '../model/params';
import { loadTestEngine } from './engine';

export const testSettings = defaultSettings();

/** Loads the engine for geometry and the model's checks. */
export async function useTestEngine(): Promise<void> {
  installGeometryEngine(await loadTestEngine());
}

const corner = (x: number, y: number) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });

export const rectPath = (x: number, y: number, w: number, h: number): Path => ({
  subpaths: [{ closed: true, anchors: [corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)] }],
});

export const linePath = (...points: Point[]): Path => ({ subpaths: [{ closed: false, anchors: points.map((p) => corner(p.x, p.y)) }] });

export const FILL: FillParams = { mode: 'fill', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none' };
export const RUNNING: StitchParams = { mode: 'running', stitchLenMm: 2.5 };

export function object(id: string, path: Path, fields: Partial<DesignObject> = {}): DesignObject {
  return { id, name: id, colorId: testSettings.defaultPalette[0]!.id, path, params: FILL, visible: true, locked: false, ...fields };
}

/** A square of side `size` with its top-left corner at (x, y), as a fill. */
export const square = (id: string, x: number, y: number, size = 10, fields: Partial<DesignObject> = {}) => object(id, rectPath(x, y, size, size), fields);

export const line = (id: string, points: Point[], fields: Partial<DesignObject> = {}) => object(id, linePath(...points), { params: RUNNING, ...fields });

export function projectWith(objects: DesignObject[], fields: Partial<Project> = {}): Project {
  return { ...newProject(testSettings), objects, ...fields };
}

/** The ids of the objects in list order. */
export const ids = (project: Project) => project.objects.map((o) => o.id);

/** The first anchor points of each sub-path of an object. */
export const firstPoints = (o: DesignObject) => o.path.subpaths.map((s) => s.anchors[0]!.p);
