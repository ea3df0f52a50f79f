// The drawing import from text to the open tab, over the real engine: SVG
// shapes fitted into the hoop and given their stitch kinds, DXF shapes at
// their size, warnings in the interface language, the stitch-file target
// and the error notices.
import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject, PaletteEntry } from '../document/model';
import { objectsBounds } from '../document/hoopFit';
import { loadTestEngine } from '../document/testing/engine';
import { useTestEngine } from '../document/testing/fixtures';
import type { EngineModule } from '../engine/engine';
import { translations } from '../locales';
import { createVectorImport, type ImportSummary, type VectorImportDeps } from './vectorImport';

let engine: EngineModule;
beforeAll(async () => {
  await useTestEngine();
  engine = await loadTestEngine();
});

const english = (key: string, params: Record<string, string | number> = {}) =>
  (translations.en[key] ?? key).replace(/\{(\w+)\}/g, (_, name: string) => String(params[name] ?? `{${name}}`));

function harness(options: { stitch?: boolean; quarterTurns?: number } = {}) {
  const seen = {
    project: null as null | { objects: readonly DesignObject[]; colors: readonly PaletteEntry[]; quarterTurns: number },
    live: [] as { object: DesignObject; color: PaletteEntry }[],
    result: null as null | { title: string; result: ImportSummary },
    notices: [] as [string, string][],
  };
  const deps: VectorImportDeps = {
    engine: () => engine,
    defaults: () => ({ fill: { mode: 'fill', angleDeg: 45 }, satin: { mode: 'satin', widthMm: 3 }, running: { mode: 'running', stitchLenMm: 2.5 } }),
    hoop: () => ({ widthMm: 100, heightMm: 100 }),
    quarterTurns: () => options.quarterTurns ?? 0,
    stitchSession: () => options.stitch ?? false,
    addToProject: (objects, colors, quarterTurns) => ((seen.project = { objects, colors, quarterTurns }), colors.length),
    addToStitchFile: (items) => void seen.live.push(...items),
    showResult: (title, result) => void (seen.result = { title, result }),
    notify: (kind, text) => void seen.notices.push([kind, text]),
    translate: english,
  };
  return { seen, importVector: createVectorImport(deps) };
}

const svg = (body: string, root = 'width="200mm" height="200mm" viewBox="0 0 200 200"') => `<svg xmlns="http://www.w3.org/2000/svg" ${root}>${body}</svg>`;

describe('SVG import', () => {
  it('scales a drawing larger than the hoop down to 90 % and centres it, one object per stitch kind', async () => {
    const { seen, importVector } = harness({ quarterTurns: 1 });
    await importVector(
      'svg',
      'a.svg',
      svg(
        '<rect id="box" x="0" y="0" width="200" height="100" fill="#ABC"/>' +
          '<line x1="0" y1="150" x2="200" y2="150" stroke="red" stroke-width="0.5"/>' +
          '<line x1="0" y1="200" x2="200" y2="200" stroke="red" stroke-width="0.4"/>',
      ),
    );
    const { objects, colors, quarterTurns } = seen.project!;
    expect(quarterTurns).toBe(1);
    expect(objects.map((o) => [o.name, o.params])).toEqual([
      ['box', { mode: 'fill', angleDeg: 45 }],
      ['Pfad 2', { mode: 'satin', widthMm: 0.5, style: 'contour' }],
      ['Pfad 3', { mode: 'running', stitchLenMm: 2.5 }],
    ]);
    expect(colors.map((c) => [c.hex, c.name])).toEqual([
      ['#aabbcc', 'Color 1'],
      ['#ff0000', 'Color 2'],
    ]);
    expect(objects[1]!.colorId).toBe(colors[1]!.id);
    const b = objectsBounds(objects)!;
    expect([b.minX, b.maxX, b.minY, b.maxY].map((v) => Math.round(v * 1000) / 1000)).toEqual([-45, 45, -45, 45]);
    // Warnings always open the result dialog, in the interface language.
    expect(seen.result!.title).toBe('SVG imported');
    expect(seen.result!.result).toEqual({
      count: 3,
      colors: 2,
      warnings: [
        '1 line(s) with a stroke width taken over as satin',
        '1 line(s) thinner than 0.4 mm taken over as running stitch; satin would not be embroiderable there',
      ],
    });
  });

  it('keeps three letters of one path apart in one group and a ring as one object with its hole', async () => {
    const { seen, importVector } = harness();
    const square = (x: number) => `M ${x} 0 h 10 v 10 h -10 Z`;
    await importVector(
      'svg',
      'b.svg',
      svg(`<path d="${square(0)} ${square(20)} ${square(40)}"/><path d="M 0 50 h 30 v 30 h -30 Z M 10 60 h 10 v 10 h -10 Z"/>`, ''),
    );
    const objects = seen.project!.objects;
    expect(objects.map((o) => o.name)).toEqual(['Pfad 1 1', 'Pfad 1 2', 'Pfad 1 3', 'Pfad 4']);
    expect(new Set(objects.slice(0, 3).map((o) => o.groupId)).size).toBe(1);
    expect(objects[3]!.groupId).toBeUndefined();
    expect(objects[3]!.path.subpaths).toHaveLength(2);
    expect(seen.notices).toEqual([['ok', '4 objects with 1 new colours imported.']]);
  });

  it.each([
    [
      'unreadable XML, with its offset',
      '<svg><g></svg>',
      /^The file could not be imported: .*XML parse error at offset \d+: mismatched closing tag <\/svg>, expected <\/g>/,
    ],
    ['another root', '<html/>', /Not an SVG document \(root element is <html>\)/],
  ])('shows the import error for %s', async (_name, text, message) => {
    const { seen, importVector } = harness();
    await importVector('svg', 'bad.svg', text);
    expect(seen.project).toBeNull();
    expect(seen.notices).toHaveLength(1);
    expect(seen.notices[0]![0]).toBe('err');
    expect(seen.notices[0]![1]).toMatch(message);
  });

  it('adds live objects with their colours to an open stitch file, and refuses an empty import there', async () => {
    const { seen, importVector } = harness({ stitch: true });
    await importVector('svg', 'c.svg', svg('<circle cx="100" cy="100" r="100" fill="#00ff00"/>'));
    expect(seen.project).toBeNull();
    expect(seen.live.map((i) => i.color.hex)).toEqual(['#00ff00']);
    expect(objectsBounds(seen.live.map((i) => i.object))!.maxX).toBeCloseTo(45, 3);

    const empty = harness({ stitch: true });
    await empty.importVector('svg', 'd.svg', svg('<rect width="10" height="10" fill="none"/>'));
    expect(empty.seen.notices).toEqual([['err', 'The file could not be imported: No embroiderable objects.']]);
  });
});

describe('DXF import', () => {
  const dxf = (entities: string[]) => ['0', 'SECTION', '2', 'ENTITIES', ...entities, '0', 'ENDSEC', '0', 'EOF'].join('\n');
  const circle = (layer: string, r: number) => ['0', 'CIRCLE', '8', layer, '10', '0', '20', '0', '40', String(r)];

  it('adds the drawing at its own size with a hole merged on its layer, and names skipped kinds', async () => {
    const { seen, importVector } = harness();
    await importVector('dxf', 'e.dxf', dxf([...circle('Ring', 100), ...circle('Ring', 50), ...circle('Other', 20), '0', 'HATCH', '8', 'Ring']));
    const objects = seen.project!.objects;
    expect(objects.map((o) => [o.name, o.path.subpaths.length, o.params.mode])).toEqual([
      ['Ring 1', 2, 'fill'],
      ['Other 3', 1, 'fill'],
    ]);
    expect(objectsBounds(objects)!.maxX).toBeGreaterThan(99);
    expect(seen.result!.title).toBe('DXF imported');
    expect(seen.result!.result.warnings).toEqual(['HATCH cannot be read and is missing from the drawing']);
  });

  it('shows the reader error for a drawing without supported entities', async () => {
    const { seen, importVector } = harness();
    await importVector('dxf', 'f.dxf', dxf(['0', 'HATCH']));
    expect(seen.notices).toEqual([['err', 'The file could not be imported: no supported entities found']]);
  });
});
