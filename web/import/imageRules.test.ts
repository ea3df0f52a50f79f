// The picture dialog's rules as tables: settings to tracer options, the
// detector's choice, the working size and its memory estimate, the target
// size, the error texts, the comparison's zoom and the apply helpers.
import { describe, expect, it } from 'vitest';
import { backdropImage, liveTraceItems, regionPostProcessing, withoutColors } from './imageApply';
import {
  afterDetection,
  DEFAULT_IMAGE_SETTINGS,
  checkMemory,
  estimatedMiB,
  memoryHeadroomMiB,
  initialTarget,
  offersReducedResolution,
  targetSize,
  traceOptions,
  workingScale,
  type ImageSettings,
} from './imageOptions';
import { preparePicture } from './picturePreparation';
import { answerTrace, replyTransfers } from './traceProtocol';
import { unpackRegions, type PackedRegions } from '../engine/imports';
import { loadTestEngine } from '../document/testing/engine';
import { isPictureFile, pictureErrorKey } from './pictureFiles';
import { panBy, pinch, wheelZoom, zoomAbout } from './comparisonZoom';
import { FILL, linePath, rectPath, RUNNING } from '../document/testing/fixtures';
import type { RunningParams } from '../document/model/params';

const size = { workingWidthPx: 1000, targetWidthMm: 100 };
const options = (patch: Partial<ImageSettings>) => traceOptions({ ...DEFAULT_IMAGE_SETTINGS, ...patch }, size);

describe('tracer options', () => {
  it('maps the defaults', () => {
    expect(options({})).toEqual({
      pxPerMm: 10,
      colorCount: 6,
      lineColorCount: 'auto',
      colorTolerance: 10,
      minRegionAreaMm2: 1,
      simplifyTolMm: 0.1,
      smoothing: 0.15,
      lineCleanup: 0,
      closeStrokes: 0,
      lineArt: false,
      lineArtBias: 0,
    });
  });

  it.each<[string, Partial<ImageSettings>, Partial<ReturnType<typeof options>>]>([
    ['close strokes 1 % rounds up to 1', { closeStrokesSlider: 1 }, { closeStrokes: 1 }],
    ['close strokes 100 % is 4', { closeStrokesSlider: 100 }, { closeStrokes: 4 }],
    ['close strokes 60 % is 2', { closeStrokesSlider: 60 }, { closeStrokes: 2 }],
    ['lines never close strokes', { output: 'lines', closeStrokesSlider: 100 }, { closeStrokes: 0 }],
    ['bias 0 is -80 and 100 is 80', { lineArtBiasSlider: 0 }, { lineArtBias: -80 }],
    ['bias 75 is 40', { lineArtBiasSlider: 75 }, { lineArtBias: 40 }],
    ['smoothing 100 is 0.3', { smoothingSlider: 100 }, { smoothing: 0.3 }],
    ['cleanup counts for lines', { output: 'redwork', lineCleanupSlider: 40 }, { lineCleanup: 0.4 }],
    ['cleanup does not count for regions', { lineCleanupSlider: 40 }, { lineCleanup: 0 }],
    ['region colours are at least 2', { colorCount: 1 }, { colorCount: 2 }],
    ['line simplification is capped at 0.1 mm', { output: 'lines', simplifyTolMm: 1.5 }, { simplifyTolMm: 0.1 }],
    ['region simplification goes to 2 mm', { simplifyTolMm: 3 }, { simplifyTolMm: 2 }],
    ['line art only traces regions', { output: 'lines', lineArt: true }, { lineArt: false }],
  ])('%s', (_name, patch, expected) => expect(options(patch)).toMatchObject(expected));

  it('opens line art as redwork with simplification at most 0.1 mm and no stroke closing, anything else as regions', () => {
    const chosen = { ...DEFAULT_IMAGE_SETTINGS, output: 'lines' as const, simplifyTolMm: 0.5, closeStrokesSlider: 30 };
    expect(afterDetection(chosen, true)).toMatchObject({ output: 'redwork', simplifyTolMm: 0.1, closeStrokesSlider: 0 });
    expect(afterDetection(chosen, false)).toMatchObject({ output: 'regions', simplifyTolMm: 0.5 });
  });
});

describe('sizes', () => {
  it('scales the working copy to the resolution, never up, and estimates its memory', () => {
    expect(workingScale(2400, 4800, 1200)).toBe(0.5);
    expect(workingScale(2400, 800, 600)).toBe(1);
    // 4800 × 1200 at 0.5: 1.44 Mpx × 40 bytes + 96 MiB.
    expect(estimatedMiB(4800, 1200, 0.5)).toBeCloseTo((1_440_000 * 40) / 1048576 + 96, 9);
    // A memory failure at 2400 px offers 1200 px; at 1200 px nothing smaller is offered.
    expect(offersReducedResolution(4800, 1200, 0.5)).toBe(true);
    expect(offersReducedResolution(4800, 1200, 0.25)).toBe(false);
  });

  it('takes the smaller known headroom and refuses an estimate above it', () => {
    const heap = { jsHeapSizeLimit: 400 * 1048576, usedJSHeapSize: 100 * 1048576 };
    expect([memoryHeadroomMiB(null, undefined), memoryHeadroomMiB(2000, undefined), memoryHeadroomMiB(2000, heap), memoryHeadroomMiB(null, heap)]).toEqual([
      null,
      2000,
      300,
      300,
    ]);
    // 2400 × 2400 px need 96 + 219.7 MiB: refused with 300 MiB free of the system's answer, kept with 2000 or unknown.
    expect(() => checkMemory(2400, 2400, 1, memoryHeadroomMiB(300, undefined))).toThrow('image-memory-limit');
    expect(() => checkMemory(2400, 2400, 1, 2000)).not.toThrow();
    expect(() => checkMemory(2400, 2400, 1, null)).not.toThrow();
  });

  it('refuses a 40,000 × 8,000 px JPEG from its header before decoding it', async () => {
    const engine = await loadTestEngine();
    // SOI, then a baseline start-of-frame: length 17, precision 8, height 8000, width 40000, 3 components.
    const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xc0, 0, 17, 8, 0x1f, 0x40, 0x9c, 0x40, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1, 0xff, 0xd9]);
    const refused = await preparePicture(engine, new Blob([jpeg])).catch((e: unknown) => e);
    expect(pictureErrorKey(refused)).toBe('imageImport.dimensionsLimit');
  });

  it.each([
    ['a landscape hoop takes its height', { widthMm: 200, heightMm: 140 }, 0, { axis: 'height', mm: 140 }],
    ['turned a quarter, the same hoop shows its width as the shorter side', { widthMm: 200, heightMm: 140 }, 1, { axis: 'width', mm: 140 }],
    ['a square hoop takes its width', { widthMm: 100, heightMm: 100 }, 0, { axis: 'width', mm: 100 }],
    ['a huge hoop is capped at 500 mm', { widthMm: 900, heightMm: 800 }, 0, { axis: 'height', mm: 500 }],
  ])('%s', (_name, hoop, quarters, target) => expect(initialTarget(hoop, quarters)).toEqual(target));

  it('lets the other side follow the picture', () => {
    expect(targetSize({ axis: 'width', mm: 100 }, 400, 200)).toEqual({ widthMm: 100, heightMm: 50 });
    expect(targetSize({ axis: 'height', mm: 100 }, 400, 200)).toEqual({ widthMm: 200, heightMm: 100 });
  });
});

describe('the trace worker reply', () => {
  it('hands regions over in transferred arrays that unpack to paths, colours and areas', async () => {
    const engine = await loadTestEngine();
    // 20 × 10 px: red on the left, blue on the right, at 1 px/mm.
    const data = new Uint8Array(20 * 10 * 4);
    for (let i = 0; i < 200; i++) data.set(i % 20 < 10 ? [255, 0, 0, 255] : [0, 0, 255, 255], i * 4);
    const reply = answerTrace(engine, {
      kind: 'regions',
      picture: { width: 20, height: 10, data },
      options: { ...options({}), pxPerMm: 1, minRegionAreaMm2: 0 },
    });
    const packed = (reply as { packedRegions: PackedRegions }).packedRegions;
    const transfers = replyTransfers(reply);
    expect(transfers).toEqual([packed.paths.buffer, packed.colors.buffer, packed.areas.buffer]);
    const received = structuredClone(reply, { transfer: transfers }) as { packedRegions: PackedRegions };
    expect(packed.paths.byteLength).toBe(0);
    const { paletteHex, regions } = unpackRegions(received.packedRegions);
    expect([...paletteHex].sort()).toEqual(['#0000ff', '#ff0000']);
    expect(regions.map((r) => r.colorHex).sort()).toEqual(['#0000ff', '#ff0000']);
    for (const r of regions) {
      expect(r.areaMm2).toBeGreaterThan(80);
      expect(r.areaMm2).toBeLessThan(110);
      expect(r.path.subpaths).toHaveLength(1);
    }
  });
});

describe('picture files and failures', () => {
  it.each([
    [{ name: 'a.PNG', type: '' }, true],
    [{ name: 'a.jpeg', type: '' }, true],
    [{ name: 'scan', type: 'image/jpeg' }, true],
    [{ name: 'a.gif', type: 'image/gif' }, false],
    [{ name: 'a.png.txt', type: 'text/plain' }, false],
  ])('takes %o: %s', (file, taken) => expect(isPictureFile(file)).toBe(taken));

  it.each([
    ['image-memory-limit', 'imageImport.loadMemory'],
    ['image dimensions limit', 'imageImport.dimensionsLimit'],
    ['invalid JPEG marker', 'imageImport.decodeFailed'],
    ['missing image dimensions', 'imageImport.decodeFailed'],
    ['image-transfer-chunk', 'imageImport.transferFailed'],
    ['something else', 'dlg.image.errLoad'],
  ])('names %s with %s', (message, key) => expect(pictureErrorKey(new Error(message))).toBe(key));
});

describe('comparison zoom', () => {
  it('keeps the point under the pointer in place and stays within 1 to 40 times', () => {
    const zoomed = zoomAbout({ zoom: 1, x: 0, y: 0 }, 4, { x: 100, y: 50 });
    expect(zoomed).toEqual({ zoom: 4, x: -300, y: -150 });
    // The content point under the pointer: (100 - x) / zoom stays 100.
    expect((100 - zoomed.x) / zoomed.zoom).toBe(100);
    expect(zoomAbout(zoomed, 100, { x: 0, y: 0 }).zoom).toBe(40);
    expect(wheelZoom({ zoom: 2, x: 0, y: 0 }, 1000, { x: 0, y: 0 }).zoom).toBe(1);
    expect(wheelZoom({ zoom: 2, x: 0, y: 0 }, -100, { x: 0, y: 0 }).zoom).toBeCloseTo(2 * Math.exp(0.15), 12);
  });

  it('pans by a drag and pinches about the fingers', () => {
    expect(panBy({ zoom: 2, x: 1, y: 1 }, 5, -5)).toEqual({ zoom: 2, x: 6, y: -4 });
    const spread = pinch(
      { zoom: 1, x: 0, y: 0 },
      [
        { x: 40, y: 50 },
        { x: 60, y: 50 },
      ],
      [
        { x: 30, y: 50 },
        { x: 70, y: 50 },
      ],
    );
    expect(spread).toEqual({ zoom: 2, x: -50, y: -50 });
  });
});

describe('applying a trace', () => {
  it('centres the backdrop at half opacity and turns it with the view', () => {
    expect(backdropImage('data:x', { widthMm: 80, heightMm: 40, viewQuarters: -1 })).toEqual({
      dataUrl: 'data:x',
      xMm: -40,
      yMm: -20,
      widthMm: 80,
      heightMm: 40,
      rotationDeg: 270,
      opacity: 0.5,
      visible: true,
    });
  });

  it('drops excluded colours from the palette, regions and lines', () => {
    const traced = {
      paletteHex: ['#ff0000', '#00FF00'],
      regions: [{ colorHex: '#ff0000', areaMm2: 1, path: rectPath(0, 0, 1, 1) }],
      lines: [{ colorHex: '#00ff00', path: rectPath(0, 0, 1, 1) }],
    };
    expect(withoutColors(traced, new Set(['#00ff00']))).toEqual({ paletteHex: ['#ff0000'], regions: traced.regions, lines: [] });
  });

  it('post-processes regions into their stitch kinds until the deadline passes', () => {
    let clock = 0;
    const answers = [
      { kind: 'fill' as const, fillAngleDeg: 22.5, path: rectPath(0, 0, 1, 1) },
      { kind: 'satin' as const, widthMm: 5, path: rectPath(0, 0, 2, 2) },
    ];
    const defaults = { fill: { mode: 'fill', angleDeg: 45 }, satin: { mode: 'satin', widthMm: 3 }, running: { mode: 'running' } };
    const override = regionPostProcessing(
      () => answers.shift()!,
      defaults,
      () => clock,
      100,
    );
    expect(override(rectPath(0, 0, 9, 9))!.params).toEqual({ mode: 'fill', angleDeg: 22.5 });
    expect(override(rectPath(0, 0, 9, 9))!.params).toEqual({ mode: 'satin', widthMm: 5, style: 'contour' });
    clock = 101;
    expect(override(rectPath(0, 0, 9, 9))).toBeUndefined();
    expect(defaults.fill.angleDeg).toBe(45);
  });

  it('makes live objects for a stitch file by the project rules: numbered colours and areas, one redwork object per colour, loose of any group', () => {
    const traced = {
      paletteHex: ['#111111', '#ff0000'],
      regions: [{ colorHex: '#ff0000', areaMm2: 4, path: rectPath(0, 0, 2, 2) }],
      lines: [
        { colorHex: '#111111', path: linePath({ x: 0, y: 0 }, { x: 5, y: 0 }) },
        { colorHex: '#111111', path: linePath({ x: 0, y: 1 }, { x: 5, y: 1 }) },
      ],
    };
    const options = {
      output: 'redwork' as const,
      size: { widthMm: 10, heightMm: 4, viewQuarters: 0 },
      redworkGapMm: 3,
      lineName: 'Redwork',
      regionOverride: () => undefined,
    };
    const items = liveTraceItems(traced, options, { fill: FILL, running: RUNNING as RunningParams });
    expect(items.map((i) => [i.object.name, i.color.name, i.color.hex, i.object.path.subpaths.length])).toEqual([
      ['Area 1', 'Color 2', '#ff0000', 1],
      ['Redwork 1', 'Color 1', '#111111', 2],
    ]);
    expect(items[1]!.object.params).toMatchObject({ mode: 'running', route: 'redwork', style: 'plain', redworkGapMm: 1 });
    expect(items.every((i) => i.object.groupId === undefined)).toBe(true);
    // Placed with the picture's centre on the origin.
    expect(items[0]!.object.path.subpaths[0]!.anchors[0]!.p).toEqual({ x: -5, y: -2 });
  });
});
