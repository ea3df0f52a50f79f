// The small pictures of the quilt pattern chooser: each pattern sewn by the
// engine over a 20 mm square at a 6 mm pattern size, baked once per page in
// the stitch worker, as one polyline per run of stitches in the square's
// own millimetres. A failed bake leaves the chooser without pictures.
//
//   const lines = await quiltPreviews();   // lines.get('stars') → [[{x, y}, ...], ...]
import type { DesignObject } from '../../document/model';
import type { QuiltParams } from '../../document/model/params';
import { generateShapePath } from '../../document/generators/shapes';
import { computeClient } from '../../stores/compute/computeClient';
import { stitchRuns } from '../../engine/plan';
import { settingsStore } from '../../stores/settings/settingsStore';

/** The pattern names, in the order the engine lists them. */
export const QUILT_PATTERNS = [
  'lines',
  'diamonds',
  'waves',
  'honeycomb',
  'zigzag',
  'circles',
  'windmills',
  'circles3',
  'stars',
  'stars2',
  'stars3',
  'triangles1',
  'triangles2',
] as const;

export const PREVIEW_SQUARE_MM = 20;
type Line = { x: number; y: number }[];

function previewObjects(): DesignObject[] {
  const path = generateShapePath('rect', { x: 0, y: 0, w: PREVIEW_SQUARE_MM, h: PREVIEW_SQUARE_MM });
  const base = settingsStore().current().quilt as unknown as QuiltParams;
  return QUILT_PATTERNS.map((pattern) => ({
    id: `quilt-preview-${pattern}`,
    name: pattern,
    colorId: 'preview',
    path,
    visible: true,
    locked: false,
    params: { ...base, mode: 'quilt', pattern, sizeMm: 6, angleDeg: 0 },
  }));
}

let baked: Promise<Map<string, Line[]>> | null = null;

/** The previews of all patterns; one bake per page, retried after a failure. */
export function quiltPreviews(): Promise<Map<string, Line[]>> {
  baked ??= computeClient()
    .requestLiveBake(previewObjects())
    .promise.then((plans) => new Map(QUILT_PATTERNS.map((p, i) => [p, plans[i] ? stitchRuns(plans[i]!) : []])))
    .catch((e: unknown) => {
      baked = null;
      throw e;
    });
  return baked;
}
