import { beforeAll, describe, expect, it } from 'vitest';
import { installJoinedSymmetryEngine } from '../../engine/joinedSymmetry';
import { installGeometryEngine } from '../../engine/geometry';
import { copyRecord, pasteRecord } from '../../stores/project/clipboard';
import { createJoinedSymmetry, joinedMembers, replaceJoinedSource } from './joinedSymmetry';
import type { DesignObject, Path, Project, ShapeGenerator, SymmetryAxis } from '../model';
import type { FillParams, SatinParams } from '../model/params';
import { mapPath } from '../../engine/geometry';
import { parseProject, serializeProject } from '../files/projectDocument';
import { reflowSymmetry } from './symmetryReflow';
import { loadTestEngine } from '../testing/engine';
import { FILL, line, linePath, object, projectWith, rectPath, testSettings } from '../testing/fixtures';
import { symmetryErrorKey } from './testing';

beforeAll(async () => {
  const engine = await loadTestEngine();
  installGeometryEngine(engine);
  installJoinedSymmetryEngine(engine);
});

const K = 0.5522847498;
/** A circle of four cubic arcs. */
function circle(cx: number, cy: number, r: number): Path {
  const k = K * r;
  const a = (x: number, y: number, ix: number, iy: number, ox: number, oy: number) => ({
    p: { x, y },
    hIn: { x: ix, y: iy },
    hOut: { x: ox, y: oy },
    smooth: true,
  });
  return {
    subpaths: [
      {
        closed: true,
        anchors: [
          a(cx + r, cy, cx + r, cy - k, cx + r, cy + k),
          a(cx, cy + r, cx + k, cy + r, cx - k, cy + r),
          a(cx - r, cy, cx - r, cy + k, cx - r, cy - k),
          a(cx, cy - r, cx - k, cy - r, cx + k, cy - r),
        ],
      },
    ],
  };
}

const axisWith = (count: number, fields: Partial<SymmetryAxis> = {}): SymmetryAxis => ({
  id: 'ax',
  name: 'Axis',
  center: { x: 0, y: 0 },
  angleDeg: 0,
  count,
  visible: true,
  locked: false,
  ...fields,
});
const withAxis = (objects: DesignObject[], count = 1, fields: Partial<SymmetryAxis> = {}): Project =>
  projectWith(objects, { symmetryAxes: { ax: axisWith(count, fields) } });

/** The one joined link of a project. */
const linkOf = (p: Project) => Object.values(p.symmetryLinks ?? {})[0]!;
const memberIds = (p: Project) => joinedMembers(p, linkOf(p).id).map((o) => o.id);
const edit = (p: Project, f: (o: DesignObject) => DesignObject | null): Project => ({
  ...p,
  objects: p.objects.map(f).filter((o): o is DesignObject => o !== null),
});
const moved = (o: DesignObject, dx: number, dy: number): DesignObject => ({ ...o, path: mapPath(o.path, (p) => ({ x: p.x + dx, y: p.y + dy })) });

/** A 2 × 2 square in sector 0 of a count-3 axis at the origin (60° sectors from 0°), away from its lines. */
const cornerSquare = () => object('sq', rectPath(4, 1, 2, 2));

describe('creating joined symmetry', () => {
  it('joins a circle on the mirror line into one full circle that takes the drawing’s place', () => {
    const before = withAxis([
      line('first', [
        { x: -30, y: 20 },
        { x: -20, y: 20 },
      ]),
      object('c', circle(0, 0, 5)),
      line('last', [
        { x: 30, y: 20 },
        { x: 40, y: 20 },
      ]),
    ]);
    const joined = createJoinedSymmetry(before, 'ax', ['c'], 0);
    const link = linkOf(joined);
    expect(link).toMatchObject({ axisId: 'ax', sourceIds: ['c'], joined: { sector: 0, axisCount: 1, componentIds: { '0.1#0': 'c' } } });
    expect(link.joined!.source).not.toHaveProperty('symmetry');
    expect(joined.objects.map((o) => o.id)).toEqual(['first', 'c', 'last']);
    const member = joined.objects[1]!;
    expect(member.symmetry).toEqual({ linkId: link.id, sourceId: 'c', variant: 0, variants: [0, 1], componentKey: '0.1#0' });
    const ys = member.path.subpaths[0]!.anchors.map((a) => a.p.y);
    expect(Math.min(...ys)).toBeCloseTo(-5, 2);
    expect(Math.max(...ys)).toBeCloseTo(5, 2);
  });

  it('gives a closed source away from the lines one component per variant, and a line from the centre a star', () => {
    const six = createJoinedSymmetry(withAxis([cornerSquare()], 3), 'ax', ['sq'], 0);
    expect(joinedMembers(six, linkOf(six).id).map((o) => o.symmetry!.componentKey)).toEqual(['0#0', '1#0', '2#0', '3#0', '4#0', '5#0']);
    const satin: SatinParams = {
      mode: 'satin',
      widthMm: 2,
      spacingMm: 0.3,
      underlay: 'none',
      widthProfile: [
        { position: 0, widthMm: 1 },
        { position: 1, widthMm: 3 },
      ],
    };
    const star = createJoinedSymmetry(
      withAxis(
        [
          line(
            'l',
            [
              { x: 0, y: 0 },
              { x: 4, y: 3 },
            ],
            { params: satin },
          ),
        ],
        2,
      ),
      'ax',
      ['l'],
      0,
    );
    const [member, ...others] = joinedMembers(star, linkOf(star).id);
    expect(others).toHaveLength(0);
    expect(member!.path.subpaths).toHaveLength(4);
    const params = member!.params as SatinParams;
    expect(params.pathRole).toBe('centerline');
    expect(params.subpathWidthProfiles).toHaveLength(4);
  });

  it('refuses what cannot be joined', () => {
    const mixed = object('m', { subpaths: [...rectPath(1, 1, 2, 2).subpaths, ...linePath({ x: 1, y: 5 }, { x: 4, y: 6 }).subpaths] });
    const cases: [string, Project, string, unknown, string][] = [
      ['no axis', projectWith([cornerSquare()]), 'sq', 0, 'symmetry.missingAxis'],
      ['a manual object', withAxis([object('sq', rectPath(4, 1, 2, 2), { params: { mode: 'manual' } })]), 'sq', 0, 'symmetry.joined.unsupported'],
      ['a missing object', withAxis([]), 'gone', 0, 'symmetry.joined.unsupported'],
      ['sector 2 of one line', withAxis([cornerSquare()]), 'sq', 2, 'symmetry.joined.invalidRegion'],
      ['open and closed together', withAxis([mixed]), 'm', 0, 'symmetry.joined.unsupported'],
      ['nothing in the sector', withAxis([object('below', rectPath(1, -5, 2, 2))]), 'below', 0, 'symmetry.joined.empty'],
    ];
    for (const [name, project, id, sector, key] of cases) {
      expect(
        symmetryErrorKey(() => createJoinedSymmetry(project, 'ax', [id], sector)),
        name,
      ).toBe(key);
    }
  });
});

describe('joined symmetry through edits', () => {
  const six = () => createJoinedSymmetry(withAxis([cornerSquare()], 3), 'ax', ['sq'], 0);

  it('keeps every member id when a member’s parameters change, and gives the change to all', () => {
    const before = six();
    const target = joinedMembers(before, linkOf(before).id)[3]!;
    const after = reflowSymmetry(
      before,
      edit(before, (o) => (o.id === target.id ? { ...o, params: { ...(o.params as FillParams), spacingMm: 0.5 } } : o)),
    );
    expect(memberIds(after)).toEqual(memberIds(before));
    expect(joinedMembers(after, linkOf(after).id).every((o) => (o.params as FillParams).spacingMm === 0.5)).toBe(true);
    expect((linkOf(after).joined!.source.params as FillParams).spacingMm).toBe(0.5);
  });

  it('refuses two members edited differently', () => {
    const before = six();
    const [a, b] = joinedMembers(before, linkOf(before).id);
    const spacing = (o: DesignObject, s: number) => ({ ...o, params: { ...(o.params as FillParams), spacingMm: s } });
    const candidate = edit(before, (o) => (o.id === a!.id ? spacing(o, 0.5) : o.id === b!.id ? spacing(o, 0.6) : o));
    expect(symmetryErrorKey(() => reflowSymmetry(before, candidate))).toBe('symmetry.conflict');
  });

  it('removes the whole joined symmetry when one member is deleted', () => {
    const before = six();
    const gone = memberIds(before)[2];
    const after = reflowSymmetry(
      before,
      edit(before, (o) => (o.id === gone ? null : o)),
    );
    expect(after.objects).toHaveLength(0);
    expect(after.symmetryLinks).toBeUndefined();
  });

  it('refuses a member moved alone and moves the source when everything moves with the axis', () => {
    const before = six();
    const one = memberIds(before)[1];
    expect(
      symmetryErrorKey(() =>
        reflowSymmetry(
          before,
          edit(before, (o) => (o.id === one ? moved(o, 5, 0) : o)),
        ),
      ),
    ).toBe('symmetry.joined.wholeOnly');

    const after = reflowSymmetry(
      before,
      edit(before, (o) => moved(o, 20, -10)),
    );
    expect(after.symmetryAxes!.ax!.center).toEqual({ x: 20, y: -10 });
    const link = linkOf(after);
    expect(link.joined!.sector).toBe(0);
    expect(link.joined!.source.path.subpaths[0]!.anchors[0]!.p).toEqual({ x: 24, y: -9 });
    expect(memberIds(after)).toEqual(memberIds(before));
  });

  it('takes a new sector from the source’s anchors when the axis count changes', () => {
    const before = six();
    const after = reflowSymmetry(before, { ...before, symmetryAxes: { ax: axisWith(1) } });
    expect(linkOf(after).joined).toMatchObject({ sector: 0, axisCount: 1 });
    expect(memberIds(after)).toHaveLength(2);
  });

  it('rebuilds from a redrawn source', () => {
    const before = createJoinedSymmetry(withAxis([object('c', circle(0, 0, 5))]), 'ax', ['c'], 0);
    const after = replaceJoinedSource(before, linkOf(before).id, rectPath(2, 2, 3, 3));
    const members = joinedMembers(after, linkOf(after).id);
    expect(members.map((o) => o.symmetry!.componentKey)).toEqual(['0#0', '1#0']);
    expect(members[0]!.id).toBe('c');
    expect(symmetryErrorKey(() => replaceJoinedSource(before, 'no-link', rectPath(2, 2, 3, 3)))).toBe('symmetry.missingAxis');
  });

  it('follows an edited shape generator and keeps the generator in step with member edits', () => {
    const shape: ShapeGenerator = {
      kind: 'shape',
      shape: 'rect',
      box: { x: 4, y: 1, w: 2, h: 2 },
      params: {},
      colorId: testSettings.defaultPalette[0]!.id,
      stitch: FILL,
      name: 'Box',
    };
    const start = withAxis([object('sq', rectPath(4, 1, 2, 2), { genId: 'g' })], 3);
    const before = createJoinedSymmetry({ ...start, generators: { g: shape } }, 'ax', ['sq'], 0);
    expect(joinedMembers(before, linkOf(before).id).every((o) => o.genId === 'g')).toBe(true);
    const wider = reflowSymmetry(before, { ...before, generators: { g: { ...shape, box: { ...shape.box, w: 3 } } } });
    const xs = joinedMembers(wider, linkOf(wider).id)[0]!.path.subpaths[0]!.anchors.map((a) => a.p.x);
    expect(Math.max(...xs) - Math.min(...xs)).toBeCloseTo(3, 6);

    const member = joinedMembers(wider, linkOf(wider).id)[2]!;
    const red = testSettings.defaultPalette[1]!.id;
    const recoloured = reflowSymmetry(
      wider,
      edit(wider, (o) => (o.id === member.id ? { ...o, colorId: red } : o)),
    );
    expect(recoloured.generators!.g!.colorId).toBe(red);
    expect(joinedMembers(recoloured, linkOf(recoloured).id).every((o) => o.colorId === red)).toBe(true);
  });
});

describe('reading joined symmetry', () => {
  const saved = () => serializeProject(createJoinedSymmetry(withAxis([cornerSquare()], 3), 'ax', ['sq'], 0));

  it('opens a saved joined symmetry as it was saved', () => {
    const read = parseProject(saved());
    expect(memberIds(read)).toHaveLength(6);
    expect(linkOf(read).joined!.source.id).toBe('sq');
  });

  it('refuses stored joined symmetry that breaks a rule', () => {
    const document = () =>
      JSON.parse(saved()) as { version: number; project: { objects: DesignObject[]; symmetryLinks: Record<string, Record<string, unknown>> } };
    const storedLink = (d: ReturnType<typeof document>) => Object.values(d.project.symmetryLinks)[0]! as { joined: Record<string, unknown> };
    const cases: [string, (d: ReturnType<typeof document>) => void, string][] = [
      ['a member moved by hand', (d) => void (d.project.objects[2] = moved(d.project.objects[2]!, 0.01, 0)), 'inconsistent joined symmetry geometry'],
      ['an older version', (d) => void (d.version = 15), 'joined symmetry requires project version 16'],
      ['a sector of another count', (d) => void (storedLink(d).joined.axisCount = 2), 'invalid joined symmetry region'],
      [
        'a component id used outside the link',
        (d) => {
          d.project.objects.push({ ...d.project.objects[0]!, id: 'other', symmetry: undefined } as DesignObject);
          (storedLink(d).joined.componentIds as Record<string, string>)['7#0'] = 'other';
        },
        'joined component identity collision',
      ],
      ['a bad component key', (d) => void (storedLink(d).joined.componentIds = { 'x#1': 'a' }), 'invalid joined symmetry identity'],
      [
        'a source with a stitch source',
        (d) => void ((storedLink(d).joined.source as Record<string, unknown>).stitchSource = {}),
        'invalid joined symmetry source',
      ],
      ['a source path without anchor lists', (d) => void ((storedLink(d).joined.source as { path: unknown }).path = { subpaths: [{}] }), 'invalid joined path'],
      [
        'a source of more than 100,000 anchors',
        (d) =>
          void ((storedLink(d).joined.source as { path: unknown }).path = {
            subpaths: [{ closed: false, anchors: Array.from({ length: 100_001 }, () => ({ p: { x: 1, y: 1 } })) }],
          }),
        'joined symmetry source too large',
      ],
      [
        'more than 20,000 component ids',
        (d) => void (storedLink(d).joined.componentIds = Object.fromEntries(Array.from({ length: 20_001 }, (_, i) => [`0#${i}`, `id${i}`]))),
        'joined symmetry identities too large',
      ],
      [
        'a member without variants',
        (d) => void ((d.project.objects[1]!.symmetry as { variants?: number[] }).variants = []),
        'invalid joined symmetry occurrence',
      ],
    ];
    for (const [name, change, message] of cases) {
      const d = document();
      change(d);
      expect(() => parseProject(JSON.stringify(d)), name).toThrow(message);
    }
  });
});

describe('pasting joined symmetry', () => {
  it('makes the link again for a complete copy, on the same axis', () => {
    const project = createJoinedSymmetry(withAxis([cornerSquare()], 3), 'ax', ['sq'], 0);
    const pasted = pasteRecord(project, copyRecord(project, memberIds(project)))!;
    const links = Object.values(pasted.project.symmetryLinks!);
    expect(links).toHaveLength(2);
    const copy = links.find((l) => l.id !== linkOf(project).id)!;
    expect(copy).toMatchObject({ axisId: 'ax', joined: { sector: 0, axisCount: 3 } });
    expect(Object.values(copy.joined!.componentIds).sort()).toEqual([...pasted.selection].sort());
    const rebuilt = reflowSymmetry(project, pasted.project);
    expect(joinedMembers(rebuilt, copy.id).map((o) => o.id)).toEqual(pasted.selection);

    const partial = pasteRecord(project, copyRecord(project, memberIds(project).slice(1)))!;
    expect(Object.values(partial.project.symmetryLinks!)).toHaveLength(1);
  });
});
