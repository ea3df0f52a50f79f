import { beforeAll, describe, expect, it } from 'vitest';
import type { DesignObject, PaletteEntry, Stitch, StitchCommand } from '../model';
import { blocksToPlan, planToBlocks, type StitchBlock } from './stitchBlocks';
import { isStitchDocumentFileName, parseStitchDocument, serializeStitchDocument, type StitchDocument } from './stitchDocument';
import { loadTestEngine } from '../testing/engine';

beforeAll(loadTestEngine);

const s = (x: number, y: number, cmd: StitchCommand = 'stitch'): Stitch => ({ x, y, cmd });
const red: PaletteEntry = { id: 'red', name: 'Rot', hex: '#cb3939' };
const blue: PaletteEntry = { id: 'blue', name: 'Blau', hex: '#2871c5' };
const green: PaletteEntry = { id: 'green', name: 'Grün', hex: '#3f8742' };
const block = (color: PaletteEntry, stitches: Stitch[], extra: Partial<StitchBlock> = {}): StitchBlock => ({ id: color.id, color, stitches, ...extra });
const document = (blocks: StitchBlock[], extra: Partial<StitchDocument> = {}): StitchDocument => ({
  name: 'Rose',
  sourceFormat: 'dst',
  blocks,
  palette: [red, blue],
  ...extra,
});
const sourceObject = (extra: Partial<DesignObject> = {}): DesignObject => ({
  id: 'o1',
  name: 'Leaf',
  colorId: 'red',
  path: { subpaths: [] },
  params: { mode: 'running', stitchLenMm: 2.5 },
  visible: true,
  locked: false,
  ...extra,
});
const stored = (fields: object) => JSON.stringify({ kind: 'tessaline-stitchdoc', version: 1, blocks: [], ...fields });

describe('plans and blocks', () => {
  it('drops an empty middle colour and keeps the others aligned with their threads', () => {
    const plan = {
      stitches: [s(0, 0), s(1, 0), s(1, 0, 'colorChange'), s(1, 0, 'colorChange'), s(2, 0), s(2, 0, 'end'), s(9, 9)],
      threadOrder: [red, blue, green],
    };
    const blocks = planToBlocks(plan);
    expect(blocks.map((b) => b.color.id)).toEqual(['red', 'green']);
    expect(blocks.map((b) => b.stitches.length)).toEqual([2, 1]);
    expect(new Set(blocks.map((b) => b.id)).size).toBe(2);
  });

  it('gives blocks the default colours when the plan has no threads', () => {
    const blocks = planToBlocks({ stitches: [s(0, 0), s(0, 0, 'colorChange'), s(1, 1)], threadOrder: [] });
    expect(blocks.map((b) => b.color)).toEqual([
      { id: 'blk-0', hex: '#2f6df0', name: 'Faden 1' },
      { id: 'blk-1', hex: '#e14b3b', name: 'Faden 2' },
    ]);
  });

  it('turns one visible block into its stitches and an end, and no visible block into an empty plan', () => {
    const one = blocksToPlan([block(red, [s(0, 0), s(3, 4)]), block(blue, [s(9, 9)], { hidden: true })]);
    expect(one.stitches).toEqual([s(0, 0), s(3, 4), s(3, 4, 'end')]);
    expect(one.threadOrder).toEqual([red]);
    const none = blocksToPlan([block(red, [], {}), block(blue, [s(1, 1)], { hidden: true })]);
    expect(none.stitches).toEqual([]);
    expect(none.stats).toMatchObject({ stitchCount: 0, minX: 0, maxY: 0, threadMm: 0, estMinutes: 0 });
  });

  it('goes from plan to blocks and back to the same plan', () => {
    const plan = blocksToPlan([
      block(red, [s(0, 0), s(1, 0, 'trim'), s(2, 0, 'jump'), s(2, 1)]),
      block(blue, [s(5, 5, 'jump'), s(5, 6), s(5, 6, 'stop'), s(6, 6)]),
      block(green, [s(-1, -1), s(-2, -1)]),
    ]);
    expect(plan.stitches.map((x) => x.cmd)).toEqual([
      ...['stitch', 'trim', 'jump', 'stitch', 'colorChange'],
      ...['jump', 'stitch', 'stop', 'stitch', 'colorChange', 'jump'],
      ...['stitch', 'stitch', 'end'],
    ]);
    const again = blocksToPlan(planToBlocks(plan));
    expect(again.stitches).toEqual(plan.stitches);
    expect(again.threadOrder).toEqual(plan.threadOrder);
    expect(again.stats).toEqual(plan.stats);
  });
});

describe('stitch document files', () => {
  it('stores 12.34 mm as 123 tenths, which reads back as 12.3 mm', () => {
    const text = serializeStitchDocument(document([block(red, [s(12.34, -0.06), s(0, 1.25)])]));
    expect(JSON.parse(text).blocks[0].stitches).toEqual([
      [123, -1, 0],
      [0, 13, 0],
    ]);
    expect(parseStitchDocument(text).blocks[0]!.stitches[0]).toEqual(s(12.3, -0.1));
  });

  it('writes keys in order, colours without id and lock, and the lowest version', () => {
    const text = serializeStitchDocument(
      document([block({ ...red, locked: true }, [s(0, 0)], { name: 'Petals' }), block(blue, [s(1, 1)], { name: '', hidden: true })], {
        recentColors: ['#ABC', 'bad'],
      }),
    );
    const doc = JSON.parse(text);
    expect(Object.keys(doc)).toEqual(['kind', 'version', 'name', 'sourceFormat', 'paletteEntries', 'palette', 'recentColors', 'blocks']);
    expect(doc).toMatchObject({ kind: 'tessaline-stitchdoc', version: 1, palette: ['#cb3939', '#2871c5'], recentColors: ['#aabbcc'] });
    expect(doc.blocks).toEqual([
      { color: { name: 'Rot', hex: '#cb3939' }, name: 'Petals', stitches: [[0, 0, 0]] },
      { color: { name: 'Blau', hex: '#2871c5' }, hidden: true, stitches: [[10, 10, 0]] },
    ]);
  });

  it('writes version 3 with full palette entries under both keys when a colour has a thread identity', () => {
    const snow: PaletteEntry = { id: 'snow', name: 'Snow', hex: '#ffffff', thread: { manufacturer: 'Acme', series: 'Poly', code: '1' } };
    const doc = JSON.parse(serializeStitchDocument(document([block(red, [s(0, 0)])], { palette: [red, snow] })));
    expect(doc.version).toBe(3);
    expect(doc.palette).toEqual([red, snow]);
    expect(doc.paletteEntries).toEqual([red, snow]);
    const fromBlock = JSON.parse(serializeStitchDocument(document([block(snow, [s(0, 0)])])));
    expect(fromBlock.version).toBe(3);
  });

  it.each<[string, Partial<DesignObject>, string | null, number]>([
    [
      'a quilt with a stop after it',
      { stopAfter: true, params: { mode: 'quilt', pattern: 'lines', sizeMm: 10, angleDeg: 0, stitchLenMm: 2.5, style: 'plain', frame: true } },
      'stopSource',
      1,
    ],
    [
      'a remembered quilt',
      { paramsByMode: { quilt: { mode: 'quilt', pattern: 'lines', sizeMm: 10, angleDeg: 0, stitchLenMm: 2.5, style: 'plain', frame: true } } },
      'quiltSource',
      1,
    ],
    ['redwork', { params: { mode: 'running', stitchLenMm: 2, route: 'redwork' } }, 'redworkSource', 2],
    ['a plain running stitch', {}, 'source', 1],
    ['a symmetry copy', { symmetry: { linkId: 'l', sourceId: 's', variant: 1 }, params: { mode: 'running', stitchLenMm: 2, route: 'redwork' } }, null, 1],
  ])('stores the source of %s under %s', (_name, extra, key, version) => {
    const doc = JSON.parse(serializeStitchDocument(document([block(red, [s(0, 0)], { source: { object: sourceObject(extra) } })])));
    const keys = Object.keys(doc.blocks[0]).filter((k) => k.endsWith('ource'));
    expect(keys).toEqual(key ? [key] : []);
    expect(doc.version).toBe(version);
  });

  it('reads a stored [5, 7, 9] as a stitch at (0.5, 0.7) and drops malformed triples and empty blocks', () => {
    const doc = parseStitchDocument(
      stored({
        blocks: [{ color: { name: 'A', hex: '#abc' }, stitches: [[5, 7, 9], [1], [1, 'x', 0], [2, 2, 1], 'x'] }, { stitches: [[1, 2]] }, { stitches: [] }],
      }),
    );
    expect(doc.blocks.map((b) => b.stitches)).toEqual([[s(0.5, 0.7), s(0.2, 0.2, 'jump')], [s(0.1, 0.2)]]);
    expect(doc.blocks[1]!.color).toEqual({ id: 'blk-1', name: 'Faden 2', hex: '#e14b3b' });
    expect(doc.blocks[0]!.color).toEqual({ id: 'blk-0', name: 'A', hex: '#abc' });
  });

  // Colour changes and ends are not block commands; taken as stored they
  // would shift the colours or end the plan early once written back.
  it('splits a block at a stored colour change and stops reading at a stored end', () => {
    const source = { object: sourceObject({ stopAfter: false as never }) };
    const doc = parseStitchDocument(
      stored({
        blocks: [
          {
            color: { name: 'A', hex: '#abc' },
            name: 'Petals',
            source,
            stitches: [
              [0, 0, 0],
              [10, 0, 4],
              [20, 0, 0],
              [30, 0, 5],
              [40, 0, 0],
            ],
          },
          { color: { name: 'B', hex: '#def' }, stitches: [[0, 0, 0]] },
        ],
      }),
    );
    expect(doc.blocks.map((b) => [b.color.name, b.name, b.stitches.length, b.source !== undefined])).toEqual([
      ['A', 'Petals', 1, true],
      ['A', undefined, 1, false],
    ]);
    expect('stopAfter' in doc.blocks[0]!.source!.object).toBe(false);
    expect(blocksToPlan(doc.blocks).stitches.map((x) => x.cmd)).toEqual(['stitch', 'colorChange', 'jump', 'stitch', 'end']);
  });

  it.each<[string, string, string]>([
    ['a version of 2.5', stored({ version: 2.5 }), 'unsupported stitch document version 2.5'],
    ['a version of 4', stored({ version: 4 }), 'unsupported stitch document version 4'],
    ['another kind', stored({ kind: 'tessaline-project' }), 'Not a Tessaline stitch document'],
    ['blocks that are no list', stored({ blocks: {} }), 'Not a Tessaline stitch document'],
    ['a list', '[]', 'Not a Tessaline stitch document'],
    ['an invalid block colour', stored({ blocks: [{ color: { name: 'A', hex: 'red' }, stitches: [[0, 0, 0]] }] }), 'invalid thread colour'],
    ['an invalid thread identity', stored({ paletteEntries: [{ id: 'a', name: 'A', hex: '#abc', thread: { manufacturer: 'X' } }] }), 'invalid thread identity'],
  ])('refuses %s', (_name, text, error) => {
    expect(() => parseStitchDocument(text)).toThrow(error);
  });

  it('reports unreadable JSON with the parser message', () => {
    expect(() => parseStitchDocument('{')).toThrow(SyntaxError);
  });

  it('reads old files: no version, the older kind, hex palettes, unknown formats and no name', () => {
    const doc = parseStitchDocument(
      JSON.stringify({
        kind: 'loomquill-stitchdoc',
        sourceFormat: 'vp3',
        palette: ['#abc', '#123456'],
        recentColors: ['#ABC', 'x'],
        blocks: [{ stitches: [[0, 0]] }],
      }),
    );
    expect(doc.name).toBe('Stickdatei');
    expect(doc.sourceFormat).toBe('exp');
    expect(doc.palette).toEqual([
      { id: 'palette-0', name: '#abc', hex: '#abc' },
      { id: 'palette-1', name: '#123456', hex: '#123456' },
    ]);
    expect(doc.recentColors).toEqual(['#aabbcc']);
    const bare = parseStitchDocument(stored({ version: undefined, blocks: [{ color: { name: 'A', hex: '#abc' }, stitches: [[0, 0]] }] }));
    expect(bare.palette).toEqual([{ id: '#aabbcc', name: 'A', hex: '#abc' }]);
    expect('recentColors' in bare).toBe(false);
  });

  it('reads back what it writes', () => {
    const doc = document(
      [
        block(red, [s(0, 0), s(1.5, -2.5, 'trim'), s(3, 3, 'jump'), s(3, 3.1, 'stop')], {
          name: 'Petals',
          source: { object: sourceObject({ stopAfter: true }) },
        }),
        block(blue, [s(10, 10)], { hidden: true }),
      ],
      { recentColors: ['#aabbcc'] },
    );
    const back = parseStitchDocument(serializeStitchDocument(doc));
    expect(back).toMatchObject({ ...doc, blocks: doc.blocks.map(({ id: _id, color: { id: _c, ...color }, ...b }) => ({ ...b, color })) });
    expect(back.blocks.map((b) => b.color.id)).toEqual(['blk-0', 'blk-1']);
  });

  it('knows its file names, old and new, in any case', () => {
    expect(['a.tessal', 'B.LQSTITCH', 'c.kiv', 'tessal'].map(isStitchDocumentFileName)).toEqual([true, true, false, false]);
  });
});
