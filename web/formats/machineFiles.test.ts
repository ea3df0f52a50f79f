import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { instantiateEngine } from '../engine/engine';
import { ithPackageStems } from './ithPackageStems';
import { createJefStopNotice, JEF_STOPS_HIDDEN_KEY } from './jefStopNotice';
import { emptyStats, type StitchPlan } from '../engine/plan';
import { machineFiles, type FormatsBinding } from './machineFiles';

const wasmPath = fileURLToPath(new URL('../../build/wasm/engine/wasm/tessaline-engine.wasm', import.meta.url));
const samples = fileURLToPath(new URL('../../tests/data/machine-files/', import.meta.url));

async function files() {
  const engine = await instantiateEngine(new WebAssembly.Module(readFileSync(wasmPath)));
  return machineFiles(engine as unknown as FormatsBinding);
}

const plan: StitchPlan = {
  stopHints: [],
  stats: emptyStats(),
  stitches: [
    { x: 1, y: -2, cmd: 'stitch' },
    { x: -0.5, y: 1, cmd: 'stitch' },
    { x: -0.5, y: 1, cmd: 'trim' },
    { x: 20, y: 1, cmd: 'jump' },
    { x: 20, y: 1, cmd: 'colorChange' },
    { x: 21, y: 1, cmd: 'stitch' },
    { x: 21, y: 1, cmd: 'end' },
  ],
  threadOrder: [
    { id: 'a', hex: '#ff0000', name: 'Red', thread: { manufacturer: 'M', series: 'S', code: '1801' } },
    { id: 'b', hex: '#00ff00', name: 'Green' },
  ],
};

describe('machine files through the engine', () => {
  it('writes the DST bytes and reads every readable format back', async () => {
    const f = await files();
    const dst = f.writeDst(plan, 'Rose');
    expect(dst.length).toBe(512 + 3 * 10);
    expect(new TextDecoder().decode(dst.slice(0, 20))).toBe('LA:Rose            \r');
    expect(Array.from(dst.slice(512, 515))).toEqual([0x55, 0xa0, 0x03]);
    for (const format of ['dst', 'tap', 'exp', 'pes', 'jef'] as const) {
      const back: StitchPlan = f.readMachineFile(`rose.${format}`, f.write(format, plan, 'Rose'));
      expect(back.stitches.at(-1)?.cmd).toBe('end');
      expect(back.stats.stitchCount).toBe(3);
      expect(back.stitches.filter((s) => s.cmd === 'trim')).toHaveLength(1);
    }
  });

  it('colours an EXP from its INF companion and writes the BMP picture', async () => {
    const f = await files();
    const back = f.readMachineFile('rose.EXP', f.writeExp(plan), f.writeInf(plan));
    expect(back.threadOrder.map((t) => [t.id, t.hex])).toEqual([
      ['file-0', '#ff0000'],
      ['file-1', '#00ff00'],
    ]);
    expect(back.threadOrder[0]?.name).toBe('M S · 1801 · Red');
    const bmp = f.writeBmp(new Uint8ClampedArray(100 * 100 * 4).fill(255), 100, 100);
    expect(bmp.length).toBe(11078);
    expect(bmp[1078]).toBe(255);
  });

  it('reads a real file and names the formats it reads', async () => {
    const f = await files();
    const star = f.readMachineFile('em-star.dst', readFileSync(samples + 'em-star.dst'));
    expect(star.stats.stitchCount).toBe(2550);
    expect(star.threadOrder).toHaveLength(2);
    expect(f.machineFormatOf('design.JEF')).toBe('jef');
    expect(f.machineFormatOf('design.vp3')).toBeNull();
    expect(f.formats().map((x) => x.extension)).toEqual(['dst', 'exp', 'pes', 'jef', 'vp3', 'xxx', 'tap']);
  });

  it('throws the engine messages', async () => {
    const f = await files();
    expect(() => f.readMachineFile('design.vp3', new Uint8Array(4))).toThrow('Unsupported stitch file: design.vp3');
    expect(() => f.readMachineFile('short.dst', new Uint8Array(100))).toThrow('DST: file shorter than the 512-byte header');
    expect(() => f.readMachineFile('empty.pes', new Uint8Array(0))).toThrow('Empty stitch file: empty.pes');
    const stops: StitchPlan = {
      stitches: [{ x: 1, y: 1, cmd: 'stitch' }, ...Array.from({ length: 256 }, () => ({ x: 1, y: 1, cmd: 'stop' as const }))],
      threadOrder: [],
      stopHints: [],
      stats: emptyStats(),
    };
    expect(() => f.writePes(stops)).toThrow('PES supports at most 256 colour blocks, including machine stops.');
    const broken = { ...plan, stats: undefined } as unknown as StitchPlan;
    expect(() => f.writeXxx(broken)).toThrow('meta without stats');
  });
});

describe('JEF stop notice', () => {
  const withStop = { stitches: [{ cmd: 'stitch' }, { cmd: 'stop' }] };
  const memory = () => {
    const items = new Map<string, string>();
    return { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v), items };
  };

  it('asks only for JEF exports with stops, one request at a time', async () => {
    const store = memory();
    const notice = createJefStopNotice(() => store);
    await expect(notice.request('dst', withStop)).resolves.toBe(true);
    await expect(notice.request('jef', { stitches: [{ cmd: 'stitch' }] })).resolves.toBe(true);
    let open = false;
    notice.state.subscribe((s) => (open = s.open));
    const asked = notice.request('all', withStop);
    expect(open).toBe(true);
    await expect(notice.request('jef', withStop)).resolves.toBe(false);
    notice.dismiss(false);
    await expect(asked).resolves.toBe(false);
    expect(open).toBe(false);
    const again = notice.request('jef', withStop);
    notice.dismiss(true, true);
    await expect(again).resolves.toBe(true);
    expect(store.items.get(JEF_STOPS_HIDDEN_KEY)).toBe('1');
    await expect(notice.request('jef', withStop)).resolves.toBe(true);
  });

  it('keeps quiet when the flag is stored and survives a failing storage', async () => {
    const store = memory();
    store.setItem(JEF_STOPS_HIDDEN_KEY, '1');
    await expect(createJefStopNotice(() => store).request('jef', withStop)).resolves.toBe(true);
    const failing = createJefStopNotice(() => ({
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    }));
    const asked = failing.request('jef', withStop);
    failing.dismiss(true, true);
    await expect(asked).resolves.toBe(true);
    await expect(failing.request('jef', withStop)).resolves.toBe(true);
  });
});

describe('in-the-hoop package stems', () => {
  it('numbers frames and cleans the design and part names', () => {
    const project = { objects: [{ id: 'p', name: 'Tasche: vorn.' }] };
    const stems = ithPackageStems(
      {
        frames: [
          { index: 3, rootId: 'p', project },
          { index: 123, rootId: null, project },
        ],
      },
      'My/Bag ..',
    );
    expect(stems).toEqual(['My_Bag_ITH03_Tasche_ vorn', 'My_Bag_ITH123_Assembly']);
    expect(ithPackageStems({ frames: [{ index: 1, project }] }, '...')[0]).toBe('ITH_ITH01_Assembly');
    expect(ithPackageStems({ frames: [{ index: 1, project }] }, 'x'.repeat(80))[0]).toBe(`${'x'.repeat(70)}_ITH01_Assembly`);
  });
});
