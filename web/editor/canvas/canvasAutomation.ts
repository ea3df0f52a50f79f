// A hook for the end-to-end tests: the page offers `tessalineCanvas`, which
// loads a design into the project store, answers the canvas's view state and
// renderer state, reads back the stitch canvas's pixels and drives its WebGL
// context. Start-up loads this module only when WebDriver controls the page.
//
//   tessalineCanvas.load(project);            // a new design in the active tab
//   await tessalineCanvas.rest();             // the view drawn whole, not a moved picture
//   tessalineCanvas.pixels(x, y, w, h);       // {mean, covered} of the live stitch canvas
import { get } from 'svelte/store';
import type { Project } from '../../document/model';
import { pathBounds } from '../../document/paths/paths';
import { projectStore } from '../../stores/project/projectStore';
import { installRendererAutomation } from '../render/rendererAutomation';
import { arrangement } from '../overlays/arrangement';
import { viewState } from '../view/viewState';
import { canvasLayer } from './canvasHandle';
import { showProblem } from './problemMarker';

function liveCanvas(): HTMLCanvasElement | null {
  return [...document.querySelectorAll<HTMLCanvasElement>('canvas.lq-stitch-canvas')].find((c) => c.style.display !== 'none') ?? null;
}

/** Mean colour, brightness spread (standard deviation) and covered share of a box of the shown stitch canvas, in CSS pixels. */
function pixels(x: number, y: number, w: number, h: number) {
  const c = liveCanvas();
  if (!c) return null;
  const k = c.width / Math.max(1, c.clientWidth);
  const box = { x: Math.round(x * k), y: Math.round(y * k), w: Math.max(1, Math.round(w * k)), h: Math.max(1, Math.round(h * k)) };
  // Only the part of the box on the canvas is read: what lies beyond is bare,
  // and reading a region far larger than an accelerated canvas costs its whole
  // area in memory on every probe.
  const x0 = Math.max(0, box.x);
  const y0 = Math.max(0, box.y);
  const x1 = Math.min(c.width, box.x + box.w);
  const y1 = Math.min(c.height, box.y + box.h);
  const data = x1 > x0 && y1 > y0 ? c.getContext('2d')!.getImageData(x0, y0, x1 - x0, y1 - y0).data : new Uint8ClampedArray(0);
  const sum = [0, 0, 0];
  let covered = 0;
  let brightness = 0;
  let squares = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i + 3] === 0) continue;
    covered += 1;
    for (let ch = 0; ch < 3; ch++) sum[ch]! += data[i + ch]!;
    const b = (data[i]! + data[i + 1]! + data[i + 2]!) / 3;
    brightness += b;
    squares += b * b;
  }
  const n = box.w * box.h;
  const spread = covered ? Math.sqrt(Math.max(0, squares / covered - (brightness / covered) ** 2)) : 0;
  return {
    covered: covered / n,
    mean: sum.map((s) => (covered ? s / covered : 0)),
    spread,
    renderer: c.dataset.renderer ?? (c.dataset.positionPlan !== undefined ? 'position' : ''),
  };
}

export function installCanvasAutomation(): void {
  installRendererAutomation();
  const store = projectStore();
  Object.assign(globalThis, {
    tessalineCanvas: {
      load: (project: Project) => store.loadProject(project),
      select: (ids: string[]) => store.setSelection(ids),
      /** The active tab's design record as it stands. */
      project: () => store.get().project,
      /** The design as the tools left it: each object's id, name, generated shape, bounds and closure, the selection, the tool and the undo depth. */
      design: () => {
        const s = store.get();
        return {
          objects: s.project.objects.map((o) => ({
            id: o.id,
            name: o.name,
            shape: o.genId ? ((s.project.generators?.[o.genId] as { shape?: string } | undefined)?.shape ?? null) : null,
            bounds: pathBounds(o.path),
            closed: o.path.subpaths.some((p) => p.closed),
            anchors: o.path.subpaths.reduce((n, p) => n + p.anchors.length, 0),
            angleLines: o.params.mode === 'fill' ? (o.params.fillAngleLines?.length ?? 0) : 0,
          })),
          selection: s.selection,
          activeTool: s.activeTool,
          undoSteps: s.past.length,
        };
      },
      setTool: (id: string) => store.setTool(id),
      view: () => {
        const v = get(viewState);
        return {
          viewport: v.viewport,
          fitScale: v.fitScale,
          userView: v.userView,
          rotationQuarters: v.rotationQuarters,
          stitchView: v.stitchView,
          dimObjects: v.dimObjects,
          darkCanvas: v.darkCanvas,
          liveCalc: v.liveCalc,
          workBusy: v.workBusy,
          stitchPictureIds: v.stitchPictureIds,
        };
      },
      layer: () => canvasLayer()?.debugState() ?? null,
      pixels,
      /** Resolves once the stitch canvas shows its view drawn whole: a moved picture stands in while the view moves. */
      rest: async () => {
        const frame = () => new Promise((r) => requestAnimationFrame(r));
        await frame();
        while (canvasLayer()?.debugState().moving) await frame();
        await frame();
      },
      loseContext: () => canvasLayer()?.loseContext() ?? false,
      restoreContext: () => canvasLayer()?.restoreContext() ?? false,
      rebuildRenderer: () => canvasLayer()?.rebuildRenderer(),
      redrawFully: () => canvasLayer()?.redrawFully(),
      setLiveCalc: (on: boolean) => viewState.setLiveCalc(on),
      /** Previews a spread of the selected objects by `percent`; null ends the preview. */
      spread: (percent: number | null) => {
        if (percent === null) return arrangement.end();
        if (arrangement.get()?.kind !== 'spread') arrangement.startSpread(store.get());
        arrangement.setPercent(percent);
        const s = arrangement.get();
        return s?.kind === 'spread' ? s.percent : null;
      },
      showProblem: (x: number, y: number) => showProblem({ x, y }),
      /** Covered pixels and the share of them in the comparison's outline colour, on the position canvas's overlay. */
      comparisonPixels: () => {
        const c = document.querySelector<HTMLCanvasElement>('canvas.position-comparison');
        if (!c || c.style.display === 'none' || c.width === 0) return null;
        const data = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
        let covered = 0;
        let purple = 0;
        for (let i = 0; i < data.length; i += 4) {
          if (data[i + 3]! < 128) continue;
          covered += 1;
          if (Math.abs(data[i]! - 0xaf) < 12 && Math.abs(data[i + 1]! - 0x55) < 12 && Math.abs(data[i + 2]! - 0xd6) < 12) purple += 1;
        }
        return { covered, purple };
      },
    },
  });
}
