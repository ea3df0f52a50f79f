// The outline writers: the frame of the SVG (hoop for an empty design, the
// reach of wide satins), its elements per stitch kind, and the DXF's layers
// and coordinates.
import { beforeAll, describe, expect, it } from 'vitest';
import { newProject, type DesignObject, type Project } from '../model';
import type { StitchParams } from '../model/params';
import { FILL, linePath, rectPath, RUNNING, useTestEngine } from '../testing/fixtures';
import { defaultSettings } from '../../stores/settings/defaults';
import { dxfLayerName, outlineDxf, outlineSvg } from './outlineExport';

beforeAll(useTestEngine);

const palette = [{ id: 'c', name: 'Color 1', hex: '#112233' }];
const design = (objects: DesignObject[]): Project => ({
  ...newProject({ defaultPalette: palette, defaultHoop: { name: 'H', widthMm: 100, heightMm: 80 } }),
  designName: 'Rose & "Co"',
  objects,
});
const object = (name: string, path: DesignObject['path'], params: StitchParams, visible = true): DesignObject => ({
  id: name,
  name,
  colorId: 'c',
  path,
  params,
  visible,
  locked: false,
});
const viewBox = (svg: string) => /viewBox="([^"]+)"/.exec(svg)![1]!.split(' ').map(Number);

describe('SVG outline writer', () => {
  it('frames an empty design as the hoop plus 2 mm and escapes the title', () => {
    const svg = outlineSvg(design([object('hidden', rectPath(0, 0, 500, 500), FILL, false)]));
    expect(svg).toBe(
      '<svg xmlns="http://www.w3.org/2000/svg" width="104mm" height="84mm" viewBox="-52 -42 104 84">\n  <title>Rose &amp; &quot;Co&quot;</title>\n</svg>\n',
    );
  });

  it('writes fills even-odd, lines as round strokes, and widens the frame by a 6 mm edge satin', () => {
    const satin = { ...defaultSettings().satin, widthMm: 6, style: 'contour' } as unknown as StitchParams;
    const svg = outlineSvg(
      design([
        object('Fläche', rectPath(0, 0, 10, 10), FILL),
        object('Linie', linePath({ x: 0, y: 20 }, { x: 10, y: 20 }), RUNNING),
        object('Kante', rectPath(0, 0, 10, 10), satin),
      ]),
    );
    const lines = svg.split('\n');
    expect(lines[2]).toBe('  <path d="M 0 0 L 10 0 L 10 10 L 0 10 Z" fill="#112233" fill-rule="evenodd" data-name="Fläche"/>');
    expect(lines[3]).toBe(
      '  <path d="M 0 20 L 10 20" fill="none" stroke="#112233" stroke-width="0.4" stroke-linecap="round" stroke-linejoin="round" data-name="Linie"/>',
    );
    // Without a width profile the engine has no outline for it: a stroke of its width.
    expect(lines[4]).toBe(
      '  <path d="M 0 0 L 10 0 L 10 10 L 0 10 Z" fill="none" stroke="#112233" stroke-width="6" stroke-linecap="round" stroke-linejoin="round" data-name="Kante"/>',
    );
    // The satin reaches 3 mm beyond its path on every side, the line 0.2 mm below its own.
    const [x, y, w, h] = viewBox(svg);
    expect([x, y, x! + w!, y! + h!]).toEqual([-5, -5, 15, 22.2]);
  });
});

describe('DXF outline writer', () => {
  it.each([
    ['Blüte 1', 'Bluete_1'],
    ['Blüte/1', 'Bluete_1'],
    ['__Straße__', 'Strasse'],
    ['***', 'OBJEKT_4'],
  ])('names the layer of %s %s', (name, layer) => expect(dxfLayerName(name, 4)).toBe(layer));

  it('lists each layer once, counts every visible object, and writes y negated', () => {
    const dxf = outlineDxf(
      design([
        object('Blüte 1', rectPath(0, 10, 5, 5), FILL),
        object('Blüte/1', linePath({ x: 0, y: 10 }, { x: -0.0001, y: 0 }), { mode: 'none' } as unknown as StitchParams),
        object('hidden', rectPath(0, 0, 1, 1), FILL, false),
      ]),
    ).split('\n');
    const pairs = Array.from({ length: dxf.length / 2 }, (_, i) => [dxf[2 * i], dxf[2 * i + 1]]);
    expect(pairs.slice(0, 7)).toEqual([
      ['0', 'SECTION'],
      ['2', 'HEADER'],
      ['9', '$ACADVER'],
      ['1', 'AC1015'],
      ['9', '$INSUNITS'],
      ['70', '4'],
      ['0', 'ENDSEC'],
    ]);
    expect(pairs.filter(([code, value]) => code === '2' && value !== 'LAYER' && value !== 'TABLES' && value !== 'ENTITIES' && value !== 'HEADER')).toEqual([
      ['2', '0'],
      ['2', 'Bluete_1'],
    ]);
    expect(pairs[11]).toEqual(['70', '3']);
    const polylines = pairs.filter(([c, v]) => c === '0' && v === 'LWPOLYLINE');
    expect(polylines).toHaveLength(2);
    const ys = pairs.filter(([c]) => c === '20').map(([, v]) => v);
    expect(ys.slice(0, 4)).toEqual(['-10', '-10', '-15', '-15']);
    expect(ys.slice(4)).toEqual(['-10', '0']);
    expect(
      pairs
        .filter(([c]) => c === '10')
        .map(([, v]) => v)
        .slice(4),
    ).toEqual(['0', '0']);
    expect(dxf.slice(-2)).toEqual(['0', 'EOF']);
  });
});
