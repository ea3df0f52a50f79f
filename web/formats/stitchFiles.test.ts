import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import type { StitchPlan } from '../engine/plan';
import { machineFiles, type FormatsBinding, type MachineFiles } from './machineFiles';
import type { NamedFile } from '../platform/bytes';
import { createStitchFileStore } from '../stores/stitchFile/stitchFileStore';
import type { StitchFileServices } from '../stores/stitchFile/stitchFileCore';
import { blockReshaping, type ReshapingBinding } from '../engine/stitchBlocks';
import { createStitchFileActions, fileBaseName, type StitchFileDependencies } from './stitchFiles';
import { serializeStitchDocument } from '../document/stitchFiles/stitchDocument';
import { loadTestEngine } from '../document/testing/engine';

const samples = fileURLToPath(new URL('../../tests/data/machine-files/', import.meta.url));
const cases = JSON.parse(readFileSync(`${samples}cases.json`, 'utf8')) as {
  samples: { file: string; colours?: number; read?: boolean; outside?: boolean }[];
};

let files: MachineFiles;
let binding: ReshapingBinding;
beforeAll(async () => {
  const engine = await loadTestEngine();
  files = machineFiles(engine as unknown as FormatsBinding);
  binding = engine as unknown as ReshapingBinding;
});

const sample = (name: string) => new Uint8Array(readFileSync(`${samples}${name}`));

/** The real readers and writers over a store whose engine services the tests do not use; saves and exports are recorded. */
function setup(options: { notice?: boolean; savedPath?: string | null } = {}) {
  const services: StitchFileServices = {
    conversion: () => ({ reshaping: blockReshaping(binding), compileAlone: () => [] }),
    bake: () => Promise.reject(new Error('not used')),
    defaultHoop: () => ({ name: '100', widthMm: 100, heightMm: 100 }),
  };
  const store = createStitchFileStore(services);
  const saves: { json: string; name: string; knownPath: string | null; serialKey: string }[] = [];
  const exports: { files: readonly NamedFile[]; folder: boolean }[] = [];
  const notices: string[] = [];
  const toasts: [string, number][] = [];
  const deps: StitchFileDependencies = {
    store,
    files: () => files,
    decodeDocument: async (bytes) => new TextDecoder().decode(bytes).replace(/^\uFEFF/, ''),
    saveDocument: async (_kind, json, _preview, name, knownPath, serialKey) => {
      saves.push({ json, name, knownPath, serialKey });
      return options.savedPath === undefined ? `/home/me/${name}` : options.savedPath;
    },
    jefNotice: async (format, plan) => {
      if ((format === 'jef' || format === 'all') && plan.stitches.some((s) => s.cmd === 'stop')) notices.push(format);
      return options.notice ?? true;
    },
    exportFiles: async (list, folder) => {
      exports.push({ files: list, folder });
      return { count: list.length };
    },
    allExported: (name, stitches) => void toasts.push([name, stitches]),
  };
  return { store, actions: createStitchFileActions(deps), saves, exports, notices, toasts };
}

/** The INF of em-star.dst's two colour sections in other colours. */
const infOf = (hexes: string[]) => {
  const plan = files.readMachineFile('em-star.dst', sample('em-star.dst'));
  return files.writeInf({ ...plan, threadOrder: hexes.map((hex, i) => ({ id: `c${i}`, hex, name: `Farbe ${i}` })) });
};

describe('opening stitch files', () => {
  const readable = cases.samples.filter((c) => c.read !== false && !c.outside);
  it.each(readable.map((c) => [c.file, c.colours] as const))('%s opens with one block per colour', async (file, colours) => {
    const { store, actions } = setup();
    await actions.openStitchFile({ name: file, bytes: sample(file) });
    const tab = store.active()!;
    expect(tab.doc.name).toBe(file);
    expect(tab.doc.blocks).toHaveLength(colours!);
  });

  it('reads the format from the last extension in any case, and refuses the rest', async () => {
    const { store, actions } = setup();
    await actions.openStitchFile({ name: 'ROSE.DST', bytes: sample('em-star.dst') });
    expect(store.active()!.doc.sourceFormat).toBe('dst');
    await expect(actions.openStitchFile({ name: 'rose.dst.bak', bytes: sample('em-star.dst') })).rejects.toThrow('Unsupported stitch file: rose.dst.bak');
    expect(store.get().tabs).toHaveLength(1);
  });

  it('takes the colours of an INF companion', async () => {
    const { store, actions } = setup();
    const inf = infOf(['#112233', '#445566']);
    await actions.openStitchFile({ name: 'rose.dst', bytes: sample('em-star.dst') }, inf);
    expect(store.active()!.doc.blocks.map((b) => b.color.hex)).toEqual(['#112233', '#445566']);
  });

  it('opens a stitch document with a byte-order mark and keeps its blocks', async () => {
    const { store, actions } = setup();
    await actions.openStitchFile({ name: 'em-star.dst', bytes: sample('em-star.dst') });
    const text = `\uFEFF${serializeStitchDocument({ ...store.active()!.doc, name: 'Garden' })}`;
    await actions.openStitchFile({ name: 'Garden.TESSAL', bytes: new TextEncoder().encode(text) });
    expect(store.active()!.doc.name).toBe('Garden');
    expect(store.active()!.doc.blocks).toHaveLength(2);
  });
});

describe('saving and exporting stitch files', () => {
  it('suggests the file stem as the document name and takes the saved name', async () => {
    const { store, actions, saves } = setup({ savedPath: '/home/me/Garden.tessal' });
    const id = await actions.openStitchFile({ name: 'rose.dst', bytes: sample('em-star.dst') }, null, '/home/me/rose.dst');
    expect(await actions.saveStitchFileTab(() => null)).toBe(true);
    expect(saves[0]).toMatchObject({ name: 'rose.tessal', knownPath: '/home/me/rose.dst', serialKey: `stitch:${id}` });
    expect(store.active()!.doc.name).toBe('Garden');
    expect(store.tabInfo()).toEqual([{ id, name: 'Garden', dirty: false }]);
  });

  it('a cancelled save changes nothing', async () => {
    const { store, actions } = setup({ savedPath: null });
    await actions.openStitchFile({ name: 'rose.dst', bytes: sample('em-star.dst') });
    const before = store.active();
    expect(await actions.saveStitchFileTab(() => null, true)).toBe(false);
    expect(store.active()).toBe(before);
  });

  it('exports nothing when every block is hidden, and stickdatei for an empty name', async () => {
    const { store, actions, exports } = setup();
    await actions.openStitchFile({ name: 'rose.dst', bytes: sample('em-star.dst') });
    for (const b of store.active()!.doc.blocks) store.toggleHidden(b.id);
    expect(await actions.exportStitchFileTab('dst')).toBeNull();
    expect(exports).toHaveLength(0);
    store.undo();
    store.rename('');
    await actions.exportStitchFileTab('dst');
    expect(exports[0]!.files.map((f) => f.name)).toEqual(['stickdatei.dst']);
    expect(fileBaseName('.dst')).toBe('stickdatei');
    expect(fileBaseName('rose.tar.dst')).toBe('rose.tar');
  });

  it('asks the stop notice for JEF only, and a refusal exports nothing', async () => {
    const { store, actions, exports, notices } = setup({ notice: false });
    await actions.openStitchFile({ name: 'rose.dst', bytes: sample('em-star.dst') });
    const first = store.active()!.doc.blocks[0]!;
    const stitches = first.stitches;
    // A stop between the stitches of the first block.
    store.openDoc({
      ...store.active()!.doc,
      blocks: [{ ...first, stitches: [...stitches.slice(0, 5), { ...stitches[4]!, cmd: 'stop' }, ...stitches.slice(5)] }],
    });
    expect(await actions.exportStitchFileTab('dst')).toBeNull();
    expect(notices).toEqual([]);
    expect(await actions.exportStitchFileTab('jef')).toBeNull();
    expect(notices).toEqual(['jef']);
    expect(exports).toHaveLength(0);
  });

  it('saves and exports a design moved by offsets to the bytes of the same design moved stitch by stitch', async () => {
    const { store, actions, exports } = setup();
    await actions.openStitchFile({ name: 'em-star.dst', bytes: sample('em-star.dst') });
    const opened = store.active()!.doc;
    const all = opened.blocks.map((b) => b.id);
    // Arrow steps (0.5 mm, Shift 5, Alt 0.1), a drag's uneven step, one block alone, and a move undone.
    const moves: [readonly string[], number, number][] = [
      [all, 0.5, 0],
      [all, 0, -0.1],
      [all.slice(0, 1), 5, 5],
      [all, 0.37, -1.21],
      [all, -0.1, 0.1],
    ];
    for (const [ids, dx, dy] of moves) store.moveBlocks(ids, dx, dy);
    store.moveBlocks(all, 3, 3);
    store.undo();
    const byOffset = store.active()!.doc;
    let blocks = opened.blocks;
    for (const [ids, dx, dy] of moves)
      blocks = blocks.map((b) => (ids.includes(b.id) ? { ...b, stitches: b.stitches.map((s) => ({ ...s, x: s.x + dx, y: s.y + dy })) } : b));
    const byStitch = { ...byOffset, blocks };
    expect(serializeStitchDocument(byOffset)).toBe(serializeStitchDocument(byStitch));
    expect(serializeStitchDocument(byOffset)).not.toBe(serializeStitchDocument(opened));
    await actions.exportStitchFileAllFormats();
    store.openDoc(byStitch);
    await actions.exportStitchFileAllFormats();
    const [moved, again] = exports.map((e) => e.files);
    expect(moved!.map((f) => f.name)).toEqual(again!.map((f) => f.name));
    moved!.forEach((f, i) => expect(f, f.name).toEqual(again![i]));
  });

  it('exports EXP with its INF and BMP, every format into a folder, and reads back within 0.1 mm', async () => {
    const { store, actions, exports, toasts } = setup();
    await actions.openStitchFile({ name: 'em-star.dst', bytes: sample('em-star.dst') });
    await actions.exportStitchFileTab('exp', () => new Uint8Array([66, 77]));
    const exp = exports[0]!.files[0]!;
    expect(exp.name).toBe('em-star.exp');
    expect(exp.sidecars!.map((s) => s.ext)).toEqual(['inf', 'bmp']);
    expect(toasts).toEqual([]);
    await actions.exportStitchFileAllFormats();
    expect(exports[1]!.folder).toBe(true);
    const sewn = store
      .active()!
      .doc.blocks.flatMap((b) => b.stitches)
      .filter((s) => s.cmd === 'stitch').length;
    expect(toasts).toEqual([['em-star.dst', sewn]]);
    expect(exports[1]!.files.map((f) => f.name)).toEqual(['exp', 'dst', 'pes', 'jef', 'vp3', 'xxx', 'tap'].map((e) => `em-star.${e}`));
    const needles = (plan: StitchPlan) => plan.stitches.filter((s) => s.cmd === 'stitch');
    const original = needles(files.readMachineFile('a.dst', sample('em-star.dst')));
    const back = needles(files.readMachineFile('a.exp', exp.data as Uint8Array, exp.sidecars![0]!.data as Uint8Array));
    expect(back).toHaveLength(original.length);
    const worst = Math.max(...back.map((s, i) => Math.hypot(s.x - original[i]!.x, s.y - original[i]!.y)));
    expect(worst).toBeLessThanOrEqual(0.1);
    const blocks = store.active()!.doc.blocks;
    expect(files.readMachineFile('a.exp', exp.data as Uint8Array, exp.sidecars![0]!.data as Uint8Array).threadOrder.map((t) => t.hex)).toEqual(
      blocks.map((b) => b.color.hex),
    );
  });
});
