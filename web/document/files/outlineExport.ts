// The design's outlines as vector files for cutting plotters, laser cutters
// and drawing programs: SVG (fills as even-odd shapes, satins as their
// outline, lines as round strokes) and ASCII DXF R2000 (every sub-path as
// an LWPOLYLINE flattened at 0.1 mm, one layer per object name, y pointing
// up as CAD programs expect). Each LWPOLYLINE carries its subclass markers
// (AcDbEntity, AcDbPolyline), without which R2000 readers refuse the file.
//
//   const svg = outlineSvg(project);   // "<svg xmlns=… width="104mm" …>\n  <title>Rose</title>\n…</svg>\n"
//   const dxf = outlineDxf(project);   // "0\nSECTION\n2\nHEADER\n…0\nEOF"
import { flattenSubpaths, pathBounds, type Bounds } from '../../engine/geometry';
import type { DesignObject, Project } from '../model';
import type { SatinParams } from '../model/params';
import { satinHalfExtent, satinOutlineSvg } from '../params';
import { pathData, pathNumber } from '../paths/pathData';

const MARGIN_MM = 2;
const LINE_WIDTH_MM = 0.4;

const escapeXml = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

const isSatin = (o: DesignObject): o is DesignObject & { params: SatinParams } => o.params.mode === 'satin';

/** How far a drawn object reaches beyond its path: half its width for satins, half the line for strokes. */
function reach(o: DesignObject): number {
  if (isSatin(o)) return satinHalfExtent(o.params);
  return o.params.mode === 'fill' || o.params.mode === 'applique' ? 0 : LINE_WIDTH_MM / 2;
}

function drawnBounds(objects: readonly DesignObject[]): Bounds | null {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const o of objects) {
    if (o.path.subpaths.every((s) => s.anchors.length === 0)) continue;
    const b = pathBounds(o.path);
    const r = reach(o);
    minX = Math.min(minX, b.minX - r);
    minY = Math.min(minY, b.minY - r);
    maxX = Math.max(maxX, b.maxX + r);
    maxY = Math.max(maxY, b.maxY + r);
  }
  return minX <= maxX ? { minX, minY, maxX, maxY } : null;
}

function svgPath(o: DesignObject, color: string): string {
  const name = `data-name="${escapeXml(o.name)}"`;
  if (isSatin(o)) {
    const outline = satinOutlineSvg(o.path, o.params);
    if (outline) return `<path d="${outline}" fill="${color}" ${name}/>`;
  }
  const region =
    o.params.mode === 'fill' || o.params.mode === 'applique' || (isSatin(o) && o.params.style !== 'contour' && o.path.subpaths.every((s) => s.closed));
  if (region) return `<path d="${pathData(o.path)}" fill="${color}" fill-rule="evenodd" ${name}/>`;
  const width = isSatin(o) ? o.params.widthMm : LINE_WIDTH_MM;
  return `<path d="${pathData(o.path)}" fill="none" stroke="${color}" stroke-width="${pathNumber(width)}" stroke-linecap="round" stroke-linejoin="round" ${name}/>`;
}

/** The visible stitched objects as an SVG drawing in millimetres, framed 2 mm wider than they reach. */
export function outlineSvg(project: Project): string {
  const objects = project.objects.filter((o) => o.visible && o.params.mode !== 'none');
  const hoop = project.hoop;
  const b = drawnBounds(objects) ?? { minX: -hoop.widthMm / 2, minY: -hoop.heightMm / 2, maxX: hoop.widthMm / 2, maxY: hoop.heightMm / 2 };
  const x = b.minX - MARGIN_MM;
  const y = b.minY - MARGIN_MM;
  const w = b.maxX - b.minX + 2 * MARGIN_MM;
  const h = b.maxY - b.minY + 2 * MARGIN_MM;
  const hex = new Map(project.palette.map((e) => [e.id, e.hex]));
  const lines = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${pathNumber(w)}mm" height="${pathNumber(h)}mm" viewBox="${[x, y, w, h].map(pathNumber).join(' ')}">`,
    `  <title>${escapeXml(project.designName)}</title>`,
    ...objects.map((o) => `  ${svgPath(o, hex.get(o.colorId) ?? '#000000')}`),
    '</svg>',
  ];
  return lines.join('\n') + '\n';
}

const UMLAUTS: Readonly<Record<string, string>> = { ä: 'ae', ö: 'oe', ü: 'ue', Ä: 'Ae', Ö: 'Oe', Ü: 'Ue', ß: 'ss' };

/** An object's name as a DXF layer name: umlauts spelt out, other runs of odd characters as "_". */
export function dxfLayerName(name: string, number: number): string {
  const layer = name
    .replace(/[äöüÄÖÜß]/g, (c) => UMLAUTS[c]!)
    .replace(/[^A-Za-z0-9_-]+/g, '_')
    .replace(/^_+|_+$/g, '');
  return layer || `OBJEKT_${number}`;
}

/** The visible objects' outlines as ASCII DXF in millimetres, y negated. */
export function outlineDxf(project: Project): string {
  const objects = project.objects.filter((o) => o.visible);
  const layers = objects.map((o, i) => dxfLayerName(o.name, i + 1));
  const pairs: (string | number)[] = [0, 'SECTION', 2, 'HEADER', 9, '$ACADVER', 1, 'AC1015', 9, '$INSUNITS', 70, 4, 0, 'ENDSEC'];
  pairs.push(0, 'SECTION', 2, 'TABLES', 0, 'TABLE', 2, 'LAYER', 70, objects.length + 1);
  for (const layer of new Set(['0', ...layers])) pairs.push(0, 'LAYER', 2, layer, 70, 0, 62, 7, 6, 'CONTINUOUS');
  pairs.push(0, 'ENDTAB', 0, 'ENDSEC', 0, 'SECTION', 2, 'ENTITIES');
  objects.forEach((o, i) => {
    for (const sub of flattenSubpaths(o.path, 0.1)) {
      if (sub.points.length < 2) continue;
      // The subclass markers: R2000 readers refuse an LWPOLYLINE without them.
      pairs.push(0, 'LWPOLYLINE', 100, 'AcDbEntity', 8, layers[i]!, 100, 'AcDbPolyline', 90, sub.points.length, 70, sub.closed ? 1 : 0);
      for (const p of sub.points) pairs.push(10, pathNumber(p.x), 20, pathNumber(-p.y));
    }
  });
  pairs.push(0, 'ENDSEC', 0, 'EOF');
  return pairs.join('\n');
}
