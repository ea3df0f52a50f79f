import { describe, expect, it } from 'vitest';
import type { DesignObject, Path, PaletteEntry, Project, StitchGlyph, SymmetryAxis } from '../model';
import type { IthParams, RunningParams, SatinParams, StitchParams } from '../model/params';
import { designNameOrFallback, fileStem, isProjectFileName, parseProject, projectVersion, serializeProject } from './projectDocument';
import { symmetryTransforms, transformObject } from '../symmetry/symmetry';
import { loadTestEngine } from '../testing/engine';

// Loaded before the tables below are built: their mirrored copies take the engine's symmetry transforms.
await loadTestEngine();

const corner = (x: number, y: number) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const square = (x: number, y: number, size = 10): Path => ({
  subpaths: [{ anchors: [corner(x, y), corner(x + size, y), corner(x + size, y + size), corner(x, y + size)], closed: true }],
});
const line = (x: number): Path => ({ subpaths: [{ anchors: [corner(x, 0), corner(x + 10, 0)], closed: false }] });

const fill: StitchParams = { mode: 'fill', angleDeg: 30, spacingMm: 0.24, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'zigzag' };
const satin: SatinParams = { mode: 'satin', widthMm: 2.5, spacingMm: 0.24, underlay: 'zigzag' };
const running: RunningParams = { mode: 'running', stitchLenMm: 2.5 };
const ith: IthParams = {
  mode: 'ith',
  kind: 'turn-flat',
  stitchLenMm: 2.5,
  passes: 2,
  frontSeamOffsetMm: 0.5,
  allowanceMm: 5,
  openings: [],
  layers: [],
  steps: [{ id: 'motifs', kind: 'motif', objectIds: ['gone', 'o1'] }],
  preparedPartIds: [],
};

const object = (id: string, extra: Partial<DesignObject> = {}): DesignObject => ({
  id,
  name: id,
  colorId: 'c1',
  path: square(0, 0),
  params: fill,
  visible: true,
  locked: false,
  ...extra,
});

const palette: PaletteEntry[] = [{ id: 'c1', name: 'Black', hex: '#000000' }];
const base = (extra: Partial<Project> = {}): Project => ({
  designName: 'Rose',
  objects: [],
  palette,
  hoop: { name: 'Hoop', widthMm: 100, heightMm: 100 },
  image: null,
  ...extra,
});

// A one-stitch-run glyph and the object that stitches it, posed at (5, 5).
const glyph: StitchGlyph = {
  character: 'A',
  stitches: [
    { cmd: 'stitch', x: 0, y: 0 },
    { cmd: 'stitch', x: 1, y: 2 },
  ],
  threads: [{ id: 't1', name: 'Red', hex: '#ff0000' }],
  advanceMm: 2,
  baselineMm: 0,
  offsetXMm: 0,
};
const glyphObject = (id: string, colorOrderGroup?: string): DesignObject => ({
  id,
  name: 'A',
  colorId: 'c1',
  path: {
    subpaths: [
      line(5).subpaths[0]!,
      ...[
        [5, 5],
        [6, 5],
        [5, 7],
      ].map(([x, y]) => ({ anchors: [corner(x!, y!)], closed: false })),
    ],
  },
  params: { mode: 'manual' },
  visible: true,
  locked: false,
  groupId: 'txt',
  genId: 'txt',
  stitchSource: {
    fontId: 'font',
    contentVersion: '1',
    glyph,
    threadIds: ['c1'],
    ...(colorOrderGroup && { colorOrderGroup }),
    frameSubpath: 1,
    frame: [
      { x: 0, y: 0 },
      { x: 1, y: 0 },
      { x: 0, y: 2 },
    ],
  },
  startLocked: true,
});
const stitchText = (extra = {}) => ({
  kind: 'stitch-text' as const,
  text: 'AA',
  colorId: 'c1',
  letterSpacingMm: 0,
  rotationDeg: 0,
  origin: { x: 0, y: 0 },
  font: {
    id: 'font',
    contentVersion: '1',
    name: 'F',
    family: 'F',
    sizeLabel: '10',
    nominalHeightMm: 10,
    letterSpacingMm: 0,
    wordSpacingMm: 2,
    glyphs: { A: glyph, B: { ...glyph, character: 'B' } },
    source: 'backup' as const,
  },
  ...extra,
});

const axis: SymmetryAxis = { id: 'ax', name: 'Axis', center: { x: 0, y: 0 }, angleDeg: 0, count: 1, visible: true, locked: false };
/** A source at (10, 5) and its mirror image across the x axis. */
function mirrored(extra: Partial<Project> = {}): Project {
  const source = object('s', { path: square(10, 5), symmetry: { linkId: 'ln', sourceId: 's', variant: 0 }, stitchPlacement: [1, 0, 0, 1, 0, 0] });
  const copy = { ...transformObject(source, symmetryTransforms(axis)[1]!), id: 'copy', symmetry: { linkId: 'ln', sourceId: 's', variant: 1 } };
  return base({ objects: [source, copy], symmetryAxes: { ax: axis }, symmetryLinks: { ln: { id: 'ln', axisId: 'ax', sourceIds: ['s'] } }, ...extra });
}

const shapeGenerator = (shape: string, extra = {}) => ({
  kind: 'shape' as const,
  shape,
  box: { x: 0, y: 0, w: 10, h: 10 },
  params: {},
  colorId: 'c1',
  stitch: fill,
  name: 'Shape',
  ...extra,
});
const radialPattern = {
  kind: 'pattern' as const,
  motif: square(0, 0),
  motifSizeMm: 10,
  count: 3,
  rotate: false,
  cornerFill: false,
  colorId: 'c1',
  params: running,
  radial: { pivot: { x: 0, y: 0 }, baseSizeMm: 10, direction: 1 as const },
  parts: [{ path: square(0, 0), colorId: 'c1', params: running }],
};

/** The document text with its version replaced. */
const atVersion = (text: string, version: number) =>
  text.replace(/^\{"kind":"tessaline-project","version":[^,]+,/, `{"kind":"tessaline-project","version":${version},`);

describe('the version ladder', () => {
  const cases: [string, Project, number, string | null][] = [
    ['an empty project', base(), 1, null],
    ['redwork running stitch', base({ objects: [object('o1', { params: { mode: 'running', stitchLenMm: 2.5, route: 'redwork' } })] }), 2, null],
    ['a radial pattern', base({ objects: [object('o1', { genId: 'pat' })], generators: { pat: radialPattern } }), 2, null],
    [
      'a quilt',
      base({
        objects: [object('o1', { params: { mode: 'quilt', pattern: 'lines', sizeMm: 10, angleDeg: 0, stitchLenMm: 2.5, style: 'plain', frame: true } })],
      }),
      3,
      null,
    ],
    ['a stitch-text glyph object', base({ objects: [glyphObject('g1')], generators: { txt: stitchText() } }), 5, 'invalid stitch font pool'],
    ['an ITH object', base({ objects: [object('o1', { params: ith })] }), 7, 'ITH allowance placement requires project version 7'],
    ['linked symmetry', mirrored(), 8, 'symmetry requires project version 8'],
    [
      'a placed shape',
      base({ objects: [object('o1', { genId: 'sh' })], generators: { sh: shapeGenerator('rect', { pathReversed: true }) } }),
      8,
      'shape placement requires project version 8',
    ],
    ['a machine stop', base({ objects: [object('o1', { stopAfter: true })] }), 9, 'object machine stops require project version 9'],
    [
      'an unencoded text glyph',
      base({
        objects: [object('o1', { genId: 'tx' })],
        generators: {
          tx: {
            kind: 'text',
            text: '\ue000',
            glyphAliases: { '\ue000': { index: 7 } },
            fontName: 'F',
            heightMm: 10,
            letterSpacingMm: 0,
            colorId: 'c1',
            origin: { x: 0, y: 0 },
            rotationDeg: 0,
          },
        },
      }),
      9,
      'unencoded text glyphs require project version 9',
    ],
    [
      'a satin width profile',
      base({
        objects: [
          object('o1', {
            path: line(0),
            params: {
              ...satin,
              widthProfile: [
                { position: 0, widthMm: 1 },
                { position: 1, widthMm: 3 },
              ],
            },
          }),
        ],
      }),
      10,
      'satin width profiles require project version 10',
    ],
    [
      'position compensation',
      base({ positionCompensation: { enabled: true, modelVersion: 1, strengthPct: 1, rangeMm: 20, maxShiftMm: 1 } }),
      12,
      'position.error.settings',
    ],
    [
      'a colour-order group',
      base({ objects: [glyphObject('g1', 'txt')], generators: { txt: stitchText({ colorOrder: 'safe' }) } }),
      13,
      'stitch colour ordering requires project version 13',
    ],
    ['a thread identity', base({ palette: [{ ...palette[0]!, thread: { manufacturer: 'M', series: 'S', code: '1' } }] }), 15, null],
    ['a moon', base({ objects: [object('o1', { genId: 'sh' })], generators: { sh: shapeGenerator('moon') } }), 15, 'these shapes require project version 15'],
    [
      'a centerline satin',
      base({ objects: [object('o1', { path: line(0), params: { ...satin, pathRole: 'centerline' } })] }),
      16,
      'joined satin requires project version 16',
    ],
  ];

  it.each(cases)('%s is written as the version that holds it, and refused one version lower', (_name, project, version, tooLow) => {
    const text = serializeProject(project);
    expect(projectVersion(project)).toBe(version);
    expect(JSON.parse(text).version).toBe(version);
    expect(() => parseProject(text)).not.toThrow();
    if (tooLow) expect(() => parseProject(atVersion(text, version - 1))).toThrow(tooLow);
  });

  it.each<[string, number, string | null]>([
    ['0 reads as the oldest format', 0, null],
    ['16.5 is newer than any format', 16.5, 'unsupported project version 16.5'],
    ['17 is newer than any format', 17, 'unsupported project version 17'],
  ])('version %s', (_name, version, error) => {
    const text = atVersion(serializeProject(base()), version);
    if (error) expect(() => parseProject(text)).toThrow(error);
    else expect(parseProject(text).designName).toBe('Rose');
  });
});

describe('writing and reading projects', () => {
  /** One project that uses every feature the format holds except joined symmetry. */
  function everything(): Project {
    const withSymmetry = mirrored();
    return {
      ...withSymmetry,
      positionCompensation: { enabled: false, modelVersion: 1, strengthPct: 2, rangeMm: 20, maxShiftMm: 1 },
      objects: [
        ...withSymmetry.objects,
        object('o1', { params: { mode: 'running', stitchLenMm: 2.5, route: 'redwork' }, groupId: 'grp', stopAfter: true, rotationDeg: 45, trimAfter: 'jump' }),
        object('o2', { params: { ...ith, steps: [{ id: 'motifs', kind: 'motif', objectIds: ['o1'] }] }, paramsByMode: { fill } }),
        object('o3', {
          path: line(0),
          params: {
            ...satin,
            widthProfile: [
              { position: 0, widthMm: 1 },
              { position: 1, widthMm: 3 },
            ],
          },
          visible: false,
        }),
        object('o4', { genId: 'sh' }),
        object('o5', { genId: 'pat', patternPose: { part: 0, angle: 0.5, x: 1, y: 2, rigid: true } }),
        glyphObject('g1', 'txt'),
        glyphObject('g2', 'txt'),
      ],
      palette: [{ ...palette[0]!, thread: { manufacturer: 'M', series: 'S', code: '1' }, catalogRef: { catalogId: 'cat', entryId: '1', revision: 'r1' } }],
      recentColors: ['#112233'],
      image: { dataUrl: 'data:image/png;base64,AA==', xMm: -5, yMm: -5, widthMm: 10, heightMm: 10, opacity: 0.5, visible: true, rotationDeg: 10 },
      groupNames: { grp: 'Leaves' },
      generators: {
        sh: shapeGenerator('heart', { params: { notch: 0.3 }, placement: [0, 1, -1, 0, 4, 4] }),
        pat: radialPattern,
        txt: stitchText({ colorOrder: 'safe', font: { ...stitchText().font, glyphs: { A: glyph } } }),
      },
      manualHoops: [{ x: 0, y: 0, w: 100, h: 80, rot: 90 }],
      multiHoopMode: 'manual',
      multiHoopOffsetMm: { x: 3, y: 0 },
      bundlePatches: true,
      patchTackStops: 'once',
    };
  }

  it('reads back every field it writes, and writes the read project to the same text again', () => {
    const preview = 'data:image/png;base64,AA==';
    const project = everything();
    const text = serializeProject(project, preview);
    expect(JSON.parse(text).version).toBe(15);
    const read = parseProject(text);
    expect(read).toEqual(project);
    const again = serializeProject(read, preview);
    expect(serializeProject(parseProject(again), preview)).toBe(again);
  });

  it('keeps each glyph once in the pool, cuts stitch-text fonts to their text and drops turn styles', () => {
    const project = { ...everything(), generators: { ...everything().generators, txt: stitchText({ colorOrder: 'safe' }) } };
    const turned = { ...project, objects: [...project.objects, object('o9', { params: { ...fill, turnStyle: 'inset' } as StitchParams })] };
    const document = JSON.parse(serializeProject(turned));
    expect(Object.keys(document.stitchGlyphs)).toEqual(['font/1']);
    expect(Object.keys(document.stitchGlyphs['font/1'])).toEqual(['A']);
    expect(document.project.objects.find((o: { id: string }) => o.id === 'g1').stitchSource.glyph).toBeUndefined();
    expect(Object.keys(document.project.generators.txt.font.glyphs)).toEqual(['A']);
    expect(JSON.stringify(document)).not.toContain('turnStyle');
    const read = parseProject(JSON.stringify(document));
    expect(read.objects.find((o) => o.id === 'g2')!.stitchSource!.glyph).toEqual(glyph);
  });

  it('refuses to write what it could not read back', () => {
    const other = { ...glyphObject('g2'), stitchSource: { ...glyphObject('g2').stitchSource!, glyph: { ...glyph, advanceMm: 3 } } };
    expect(() => serializeProject(base({ objects: [glyphObject('g1'), other] }))).toThrow('conflicting stitch font content version');
    expect(() => serializeProject(base({ objects: [object('o1', { params: { ...fill, turnStyle: 'sideways' } as StitchParams })] }))).toThrow(
      'invalid fill turn style',
    );
    expect(() => serializeProject(base({ positionCompensation: { enabled: true, modelVersion: 2 as 1, strengthPct: 1, rangeMm: 20, maxShiftMm: 1 } }))).toThrow(
      'position.error.settings',
    );
  });

  it('names a design by the file it came from when it has no name of its own', () => {
    const unnamed = serializeProject(base({ designName: 'Neues Design' }));
    expect(parseProject(unnamed, fileStem('C:\\designs\\Tulip.kiv')).designName).toBe('Tulip');
    expect(designNameOrFallback('   ')).toBe('Neues Design');
    expect(designNameOrFallback(' Rose ', 'File')).toBe('Rose');
    expect([isProjectFileName('A.KIV'), isProjectFileName('a.loomquill'), isProjectFileName('a.kiv.txt')]).toEqual([true, true, false]);
  });

  it('reads defaults back, drops unused names and generators, and prunes ITH references to missing objects', () => {
    const stored = JSON.parse(serializeProject(base({ objects: [object('o1', { params: ith, groupId: 'g' })] })));
    stored.project.groupNames = { g: 'Named', unused: 'Old', g2: ' ' };
    stored.project.generators = { unused: shapeGenerator('rect') };
    stored.project.objects[0].visible = undefined;
    stored.project.multiHoopOffsetMm = { x: 0, y: 0 };
    stored.project.hoop.mountSide = 'top';
    const read = parseProject(JSON.stringify(stored));
    expect(read.groupNames).toEqual({ g: 'Named' });
    expect(read.generators).toBeUndefined();
    expect(read.multiHoopOffsetMm).toBeUndefined();
    expect(read.hoop.mountSide).toBeUndefined();
    expect(read.objects[0]!.visible).toBe(true);
    expect((read.objects[0]!.params as unknown as { steps: { objectIds: string[] }[] }).steps[0]!.objectIds).toEqual(['o1']);
  });

  it('releases the copies of a radial pattern that does not read, and only drops a broken linear one', () => {
    const project = base({
      objects: [object('o1', { genId: 'pat', patternPose: { part: 0, angle: 0, x: 0, y: 0, rigid: true } })],
      generators: { pat: { ...radialPattern, count: 0 } },
    });
    const released = parseProject(serializeProject(project)).objects[0]!;
    expect([released.genId, released.patternPose]).toEqual([undefined, undefined]);
    const { radial: _r, ...linear } = { ...radialPattern, colorId: 5 as unknown as string };
    const kept = parseProject(serializeProject(base({ objects: [object('o1', { genId: 'pat' })], generators: { pat: linear } })));
    expect([kept.objects[0]!.genId, kept.generators]).toEqual(['pat', undefined]);
  });
});

describe('bad documents', () => {
  const valid = () => JSON.parse(serializeProject(base({ objects: [object('o1')] })));
  const edited = (edit: (d: any) => void) => {
    const d = valid();
    edit(d);
    return JSON.stringify(d);
  };

  it.each<[string, string, string]>([
    ['truncated JSON', serializeProject(base()).slice(0, 40), 'not valid JSON'],
    ['a stitch document', '{"kind":"tessaline-stitchdoc","version":1}', 'not a Tessaline project file'],
    ['a missing version', '{"kind":"tessaline-project","project":{}}', 'unsupported project version undefined'],
    ['no project', '{"kind":"loomquill-project","version":3}', 'missing project data'],
    ['no palette', edited((d) => delete d.project.palette), 'missing objects/palette'],
    ['an object without an id', edited((d) => (d.project.objects[0].id = 7)), 'invalid object 1'],
    ['a sub-path without anchors', edited((d) => (d.project.objects[0].path.subpaths[0].anchors = null)), 'invalid sub-path in object 1'],
    ['a broken handle', edited((d) => (d.project.objects[0].path.subpaths[0].anchors[1].hIn = { x: 'a' })), 'invalid point in object 1'],
    ['unknown stitch parameters', edited((d) => (d.project.objects[0].params = { mode: 'fill' })), 'invalid fill params in object 1'],
    ['a hoop without a size', edited((d) => delete d.project.hoop.widthMm), 'invalid hoop'],
    ['a palette entry without a name', edited((d) => delete d.project.palette[0].name), 'invalid palette color 1'],
    [
      'a pooled glyph that is missing',
      edited((d) => {
        d.version = 5;
        d.stitchGlyphs = { 'f/1': {} };
        d.project.objects = [
          {
            ...glyphObject('g'),
            stitchSource: { fontId: 'f', contentVersion: '1', threadIds: ['c1'], frameSubpath: 1, frame: glyphObject('g').stitchSource!.frame, character: 'Q' },
          },
        ];
      }),
      'missing stitch font glyph source',
    ],
    [
      'a scaled stitch-font glyph',
      edited((d) => {
        d.version = 5;
        d.project.objects = [
          {
            ...glyphObject('g'),
            path: {
              subpaths: [
                line(5).subpaths[0],
                ...[
                  [5, 5],
                  [7, 5],
                  [5, 9],
                ].map(([x, y]) => ({ anchors: [corner(x!, y!)], closed: false })),
              ],
            },
          },
        ];
      }),
      'fonts.originalSize',
    ],
    [
      'a malformed stitch-text generator',
      edited((d) => {
        d.version = 5;
        d.project.objects[0].genId = 't';
        d.project.generators = { t: { kind: 'stitch-text', text: 1 } };
      }),
      'invalid stitch text generator',
    ],
    [
      'a copy that left its source',
      edited((d) => {
        const m = mirrored();
        d.version = 8;
        d.project = { ...d.project, ...JSON.parse(serializeProject(m)).project };
        d.project.objects[1].path.subpaths[0].anchors[0].p.x += 0.01;
      }),
      'inconsistent symmetry geometry',
    ],
    [
      'a copy that is missing',
      edited((d) => {
        d.version = 8;
        d.project = { ...d.project, ...JSON.parse(serializeProject(mirrored())).project };
        d.project.objects.pop();
      }),
      'missing symmetry occurrence',
    ],
  ])('%s', (_name, text, error) => {
    expect(() => parseProject(text)).toThrow(error);
  });

  it('answers every damaged copy of a rich document with a reader message, never a type error', () => {
    const text = serializeProject(
      mirrored({ objects: [...mirrored().objects, glyphObject('g1'), object('o2', { params: ith })], generators: { txt: stitchText() } }),
    );
    let seed = 7;
    const random = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2 ** 31), seed % n);
    const tokens = ['null', '[]', '{}', '"x"', '-1', '1e400', 'true', '0.5'];
    for (let i = 0; i < 400; i++) {
      const at = random(text.length);
      const damaged =
        i % 2 === 0
          ? text.replace(/:("[^"]*"|-?[0-9.e+-]+|true|false|null)/g, (m) => (random(40) === 0 ? `:${tokens[random(tokens.length)]}` : m))
          : text.slice(0, at) + text.slice(at + 1 + random(20));
      try {
        parseProject(damaged);
      } catch (e) {
        expect(e, `case ${i}: ${(e as Error).message}`).not.toBeInstanceOf(TypeError);
        expect(e).not.toBeInstanceOf(RangeError);
      }
    }
  });

  it('keeps a generator id that names no generator and accepts a shape it has no outline for', () => {
    const text = serializeProject(
      base({ objects: [object('o1', { genId: 'nowhere' }), object('o2', { genId: 'sh' })], generators: { sh: shapeGenerator('hexagram') } }),
    );
    const read = parseProject(text);
    expect(read.objects.map((o) => o.genId)).toEqual(['nowhere', 'sh']);
    expect(Object.keys(read.generators!)).toEqual(['sh']);
  });

  it('reads a path of 50 MB without stalling', () => {
    const anchors = Array.from({ length: 700_000 }, (_, i) => corner(i * 0.001, (i % 7) * 0.123456789));
    const text = serializeProject(base({ objects: [object('big', { path: { subpaths: [{ anchors, closed: false }] }, params: running })] }));
    expect(text.length).toBeGreaterThan(50_000_000);
    const started = performance.now();
    expect(parseProject(text).objects[0]!.path.subpaths[0]!.anchors).toHaveLength(700_000);
    expect(performance.now() - started).toBeLessThan(20_000);
  }, 60_000);
});

describe('retired constructions', () => {
  it('puts the sources back in their saved order and removes the construction', () => {
    const construction = {
      kind: 'stitch-build',
      originals: [object('a', { groupId: 'ga' }), object('b')],
      assignments: [{ sourceIds: ['a', 'b'], coverIds: [], baseId: 'a' }],
      overlapMm: 0.5,
      thin: false,
      originalOrder: ['first', 'a', 'b', 'last'],
      barrierIds: [],
      originalGroupNames: { ga: 'A group' },
    };
    const stored = JSON.parse(serializeProject(base({ objects: [object('first'), object('a', { genId: 'sb', groupId: 'sb' }), object('last')] })));
    stored.version = 14;
    stored.project.generators = { sb: construction };
    stored.project.groupNames = { sb: 'Build' };
    const read = parseProject(JSON.stringify(stored));
    expect(read.objects.map((o) => o.id)).toEqual(['first', 'a', 'b', 'last']);
    expect(read.objects[1]!.genId).toBeUndefined();
    expect(read.groupNames).toEqual({ ga: 'A group' });
    expect(read.generators).toBeUndefined();
    stored.version = 13;
    expect(() => parseProject(JSON.stringify(stored))).toThrow('invalid retired stitch construction');
  });
});
