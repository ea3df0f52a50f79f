// An imported drawing (SVG or DXF) as design objects: new ids, the default
// parameters of each stitch kind as the settings keep them (satin lines in
// the contour style at their stroke width), one palette entry per colour,
// and one group per shape the importer split into regions.
//
//   const { objects, colors } = drawingObjects(drawing, defaults);
import type { DesignObject, PaletteEntry } from '../document/model';
import type { StitchParams } from '../document/model/params';
import type { ImportedDrawing, ImportedShape } from '../engine/imports';
import { randomUuid } from '../platform/uuid';

/** The default parameter records of the three stitch kinds an import makes. */
export interface DrawingDefaults {
  readonly fill: { readonly mode: string };
  readonly satin: { readonly mode: string };
  readonly running: { readonly mode: string };
}

function paramsFor(shape: ImportedShape, defaults: DrawingDefaults): StitchParams {
  const base = structuredClone(defaults[shape.kind]);
  const params = shape.kind === 'satin' ? { ...base, widthMm: shape.widthMm, style: 'contour' } : base;
  return params as unknown as StitchParams;
}

export function drawingObjects(
  drawing: ImportedDrawing,
  defaults: DrawingDefaults,
  newId: () => string = randomUuid,
): { objects: DesignObject[]; colors: PaletteEntry[] } {
  const colors = drawing.colors.map((c) => ({ id: newId(), hex: c.hex, name: c.name }));
  const groups = new Map<number, string>();
  const groupId = (n: number) => groups.get(n) ?? groups.set(n, newId()).get(n)!;
  const objects = drawing.objects.map((shape): DesignObject => ({
    id: newId(),
    name: shape.name,
    colorId: colors[shape.color]?.id ?? '',
    path: shape.path,
    params: paramsFor(shape, defaults),
    visible: true,
    locked: false,
    ...(shape.group !== undefined ? { groupId: groupId(shape.group) } : {}),
  }));
  return { objects, colors };
}
