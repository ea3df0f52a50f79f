// The export dispatcher over fake plans, files and dialogs: what is written
// in which order with which companions, when the hoop question comes, and
// how changes, cancels and a second export end.
import { describe, expect, it, vi } from 'vitest';
import { projectWith, square } from '../../document/testing/fixtures';
import type { Project } from '../../document/model';
import type { FrameProjects } from '../../engine/multiHoop';
import { emptyStats, type StitchPlan } from '../../engine/plan';
import type { MachineFiles } from '../../formats/machineFiles';
import type { NamedFile } from '../../platform/bytes';
import { runExport } from '../../stores/exportProgress';
import { createExportDispatcher, frameFileNames, type ExportDependencies, type IthPackage } from './exportDispatcher';

const plan = (stats: Partial<StitchPlan['stats']> = {}): StitchPlan =>
  ({
    stitches: [{ x: 0, y: 0, cmd: 'stitch' }],
    threads: [],
    stats: { ...emptyStats(), stitchCount: 120, minX: -10, minY: -10, maxX: 10, maxY: 10, ...stats },
  }) as unknown as StitchPlan;

const fakeFiles = {
  write: (format: string, _plan: StitchPlan, label: string) => new TextEncoder().encode(`${format} ${label}`),
  writeInf: () => new Uint8Array([1]),
  writeBmp: () => new Uint8Array([2]),
} as unknown as MachineFiles;

/** A frame list of one design per stitch count; each frame compiles to that many stitches. */
const frameList = (stitchCounts: readonly number[]): FrameProjects => ({
  cells: stitchCounts.length,
  frames: stitchCounts.map((n, i) => ({
    cell: { x: i * 90, y: 0, w: 100, h: 100, col: i, row: 0 },
    project: projectWith([square(`f${i}`, 0, 0)], { designName: String(n) }),
  })),
});

function setup(
  options: {
    plan?: StitchPlan;
    answer?: { count: number } | null;
    thumbnail?: boolean;
    change?: () => Project;
    frames?: FrameProjects;
    manual?: boolean;
    ith?: IthPackage;
  } = {},
) {
  let project = projectWith([square('a', -5, -5)], { designName: 'Rose', hoop: { name: 'H', widthMm: 100, heightMm: 100 } });
  const compiled: { frame: number; stopAfterRegistration: boolean }[] = [];
  /** How many frames had compiled at each frame phase. */
  const phases: number[] = [];
  const multiHoopFakes: ExportDependencies['multiHoop'] = {
    active: () => (options.frames?.cells ?? 0) > 1,
    planning: () => ({
      enabled: true,
      mode: options.manual ? 'manual' : 'grid',
      hoopOverlapMm: 12,
      offsetMm: { x: 0, y: 0 },
      stitchOverlapMm: 4,
      keepWhole: true,
    }),
    frameProjects: () => options.frames ?? frameList([]),
    compileFrame: (framed, o, _tab, frame) => {
      compiled.push({ frame, stopAfterRegistration: o.stopAfterRegistration });
      const n = Number(framed.designName);
      return { promise: Promise.resolve(plan({ stitchCount: n, stops: frame > 0 && n > 0 ? 1 : 0 })), release: vi.fn() };
    },
  };
  const exported: NamedFile[][] = [];
  const toasts: [string, string][] = [];
  const asked: unknown[] = [];
  const deps: ExportDependencies = {
    current: () => ({ project, tabId: 't1' }),
    planForTab: () => ({
      promise: Promise.resolve().then(() => {
        if (options.change) project = options.change();
        return options.plan ?? plan();
      }),
      release: vi.fn(),
    }),
    storePlan: vi.fn(),
    files: () => fakeFiles,
    thumbnail: () => (options.thumbnail === false ? null : new Uint8ClampedArray(100 * 100 * 4)),
    jefNotice: async () => true,
    exportFiles: async (files) => {
      exported.push([...files]);
      return options.answer === undefined ? { count: files.length } : options.answer;
    },
    notify: (kind, text) => void toasts.push([kind, text]),
    translate: (key, vars) => (vars ? `${key} ${JSON.stringify(vars)}` : key),
    formatInteger: String,
    askHoop: (pending) => void asked.push(pending),
    clearExportFailure: vi.fn(),
    recordExportFailure: vi.fn(),
    multiHoop: multiHoopFakes,
    hasIthObjects: () => options.ith !== undefined,
    ithPackage: () => ({ promise: Promise.resolve(options.ith!), release: vi.fn() }),
    showExportLocation: vi.fn(),
    framePhase: async () => void phases.push(compiled.length),
    now: () => new Date(2026, 4, 3, 9, 7),
  };
  return { dispatcher: createExportDispatcher(deps), exported, toasts, asked, deps, compiled, phases };
}

describe('exports of a project tab', () => {
  it('writes all formats in order, the EXP file with its INF and BMP companions', async () => {
    const { dispatcher, exported, toasts } = setup();
    await dispatcher.exportAll();
    const files = exported[0]!;
    expect(files.map((f) => f.name)).toEqual(['dst', 'exp', 'pes', 'jef', 'vp3', 'xxx', 'tap'].map((f) => `20260503-0907_Rose.${f}`));
    expect(files.map((f) => (f.sidecars ?? []).map((s) => s.ext))).toEqual([[], ['inf', 'bmp'], [], [], [], [], []]);
    expect(toasts).toEqual([['ok', 'export.allSuccess {"name":"Rose","n":"120"}']]);
  });

  it('leaves out the BMP when the thumbnail cannot be drawn', async () => {
    const { dispatcher, exported } = setup({ thumbnail: false });
    await dispatcher.exportFormat('exp');
    expect(exported[0]![0]!.sidecars!.map((s) => s.ext)).toEqual(['inf']);
  });

  it.each([
    ['within the 0.01 mm tolerance', 50.01, false],
    ['beyond it', 50.02, true],
  ])('asks about the hoop only for a plan %s', async (_, maxX, asks) => {
    const { dispatcher, exported, asked } = setup({ plan: plan({ maxX }) });
    await dispatcher.exportFormat('dst');
    expect(asked.length === 1).toBe(asks);
    expect(exported.length === 0).toBe(asks);
  });

  it('writes a confirmed oversized plan without the stop warning', async () => {
    const { dispatcher, toasts } = setup();
    await dispatcher.hoopConfirmed({ format: 'vp3', plan: plan({ stops: 2 }) });
    expect(toasts).toEqual([['ok', 'export.success {"file":"20260503-0907_Rose.vp3","n":"120"}']]);
  });

  it('shows the VP3 stop warning in the success toast', async () => {
    const { dispatcher, toasts } = setup({ plan: plan({ stops: 2 }) });
    await dispatcher.exportFormat('vp3');
    expect(toasts).toEqual([['ok', 'export.vp3Stops {"n":"2"} export.success {"file":"20260503-0907_Rose.vp3","n":"120"}']]);
  });

  it.each([
    ['a cancelled dialog ends silently', { answer: null }, []],
    ['a plan without stitches', { plan: plan({ stitchCount: 0 }) }, [['err', 'export.none']]],
  ])('%s', async (_, options, expected) => {
    const { dispatcher, toasts } = setup(options);
    await dispatcher.exportFormat('dst');
    expect(toasts).toEqual(expected);
  });

  it('ends with "redwork.exportChanged" when the design changed during the plan', async () => {
    const { dispatcher, deps } = setup({ change: () => projectWith([], { designName: 'Other' }) });
    await expect(dispatcher.exportFormat('dst')).rejects.toThrow('redwork.exportChanged');
    expect(deps.recordExportFailure).not.toHaveBeenCalled();
  });

  it('drops a second export while the first runs', async () => {
    let release!: () => void;
    let started!: () => void;
    const running = new Promise<void>((r) => (started = r));
    const first = runExport(() => new Promise<void>((r) => ((release = r), started())));
    await running;
    const second = vi.fn();
    await runExport(second);
    expect(second).not.toHaveBeenCalled();
    release();
    await first;
    await runExport(second);
    expect(second).toHaveBeenCalledOnce();
  });
});

describe('in-the-hoop exports', () => {
  const frame = (index: number, rootId: string | null, extra: Partial<StitchPlan> = {}) => ({
    index,
    rootId,
    objectIds: ['a'],
    plan: { ...plan(), ...extra },
    project: projectWith([square('a', -5, -5, 10, { name: rootId ? 'Front' : 'Body' })], { designName: 'Bag' }),
  });

  it.each([
    ['"all" writes every format of every frame, named by the stems', { frames: [frame(1, 'a'), frame(2, null)] }, 'all', 14, 'ith.export.done'],
    [
      'a frame needing explicit jumps leaves VP3 out of "all" and says so',
      { frames: [frame(1, 'a', { requiresExplicitJumps: true } as never)] },
      'all',
      6,
      'ith.export.doneNoVp3',
    ],
    ['one format writes that format only', { frames: [frame(1, 'a'), frame(2, null)] }, 'pes', 2, 'ith.export.done'],
  ])('%s', async (_, ith, format, count, done) => {
    const { dispatcher, exported, toasts, deps } = setup({ ith: ith as IthPackage });
    await (format === 'all' ? dispatcher.exportAll() : dispatcher.exportFormat(format as 'pes'));
    expect(exported[0]).toHaveLength(count);
    expect(exported[0]![0]!.name).toBe(`Rose_ITH01_Front.${format === 'all' ? 'dst' : format}`);
    if (format === 'all') expect(exported[0]!.some((f) => f.name === 'Rose_ITH01_Front.exp' && f.sidecars?.length === 2)).toBe(true);
    expect(exported[0]!.some((f) => f.name.endsWith('.vp3'))).toBe(done === 'ith.export.done' && format === 'all');
    expect(toasts).toEqual([['ok', done]]);
    expect(deps.showExportLocation).toHaveBeenCalledOnce();
  });

  it('answers "export.none" for a package without frames', async () => {
    const { dispatcher, exported, toasts } = setup({ ith: { frames: [] } });
    await dispatcher.exportFormat('dst');
    expect(exported).toEqual([]);
    expect(toasts).toEqual([['err', 'export.none']]);
  });
});

describe('frameFileNames', () => {
  it('numbers frames by position from 1 and skips empty frames without renumbering', () => {
    expect(frameFileNames('Rose', 'dst', [true, false, true], new Date(2026, 4, 3, 9, 7))).toEqual([
      '20260503-0907_Rose_Rahmen1.dst',
      null,
      '20260503-0907_Rose_Rahmen3.dst',
    ]);
  });
});

describe('multi-hoop exports', () => {
  it('writes one file per frame with stitches, numbered by frame, the align stop asked after the first', async () => {
    const { dispatcher, exported, toasts, compiled, phases } = setup({ frames: frameList([120, 0, 80]) });
    await dispatcher.exportMultiHoop('exp');
    expect(phases).toEqual([0, 1, 2]);
    expect(compiled).toEqual([
      { frame: 0, stopAfterRegistration: false },
      { frame: 1, stopAfterRegistration: true },
      { frame: 2, stopAfterRegistration: true },
    ]);
    expect(exported[0]!.map((f) => f.name)).toEqual(['20260503-0907_Rose_Rahmen1.exp', '20260503-0907_Rose_Rahmen3.exp']);
    expect(exported[0]!.map((f) => (f.sidecars ?? []).map((c) => c.ext))).toEqual([
      ['inf', 'bmp'],
      ['inf', 'bmp'],
    ]);
    expect(toasts).toEqual([['ok', 'multihoop.done {"n":"2"}']]);
  });

  it('labels the frame files inside with the safe name their file names carry', async () => {
    const { dispatcher, exported, deps } = setup({ frames: frameList([120, 80]) });
    const project = { ...deps.current().project, designName: ' Rose: red ' };
    deps.current = () => ({ project, tabId: 't1' });
    await dispatcher.exportMultiHoop('dst');
    expect(exported[0]!.map((f) => [f.name, new TextDecoder().decode(f.data)])).toEqual([
      ['20260503-0907_Rose- red_Rahmen1.dst', 'dst Rose- red'],
      ['20260503-0907_Rose- red_Rahmen2.dst', 'dst Rose- red'],
    ]);
  });

  it.each([
    ['a design that fits one hoop', { frames: frameList([120]) }, 'multihoop.single'],
    ['a design without objects', { frames: frameList([]) }, 'export.none'],
    ['manual mode without frames', { manual: true }, 'multihoop.noManual'],
    ['frames without stitches', { frames: frameList([0, 0]) }, 'export.none'],
  ])('answers %s with its message and writes nothing', async (_, options, message) => {
    const { dispatcher, exported, toasts } = setup(options);
    await dispatcher.exportMultiHoop('dst');
    expect(exported).toEqual([]);
    expect(toasts).toEqual([['err', message]]);
  });

  it('is offered by the Export menu only for a design in more than one hooping', () => {
    expect([setup({ frames: frameList([1, 1]) }).dispatcher.multiHoopActive(), setup({ frames: frameList([1]) }).dispatcher.multiHoopActive()]).toEqual([
      true,
      false,
    ]);
  });

  it('refuses a design with position compensation', async () => {
    const { dispatcher, exported, toasts, deps } = setup({ frames: frameList([10, 10]) });
    const { project } = deps.current();
    deps.current = () => ({ project: { ...project, positionCompensation: { enabled: true } as never }, tabId: 't1' });
    await dispatcher.exportMultiHoop('dst');
    expect(exported).toEqual([]);
    expect(toasts).toEqual([['err', 'position.error.multihoop']]);
  });
});
