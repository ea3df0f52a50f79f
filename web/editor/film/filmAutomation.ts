// A hook for the end-to-end tests: `tessalineFilm.compareLook` paints the
// active tab's film in a look at growing positions twice, as the recording
// does (the thread look held in WebGL) and as the stage's 2D painter does
// (the stitch layer over the base, the jumps over all stitches), and answers
// per position how far the two pictures lie apart.
// Start-up loads this module only when WebDriver controls the page.
//
//   await tessalineFilm.compareLook({ look: 'thread', fractions: [0.5, 1], quarters: 1, showJumps: true });
//   // [{ index, maxDiff, apart, drawn }, ...]
import { get } from 'svelte/store';
import { planProvider } from '../../stores/compute/planProvider';
import { projectStore } from '../../stores/project/projectStore';
import { previewState } from '../preview/previewState';
import { StitchRenderer } from '../render/stitchRenderer';
import { filmInputOf } from './filmInput';
import { FramePainter } from './framePainter';
import { filmCanvasOf, filmPicture, filmScene, FILM_STYLE } from './recorder';
import type { FilmLook } from './stageState';
import { documentCanvas, LineStamp, ThreadLayer } from './stitchLayers';

export interface PictureDifference {
  readonly index: number;
  /** The largest difference of one colour channel, 0..255. */
  readonly maxDiff: number;
  /** The share of pixels with a channel more than 2 apart. */
  readonly apart: number;
  /** The share of pixels the stitches changed from the first picture (so the comparison shows stitches). */
  readonly drawn: number;
}

async function compareLook(options: { look: FilmLook; fractions: readonly number[]; quarters?: number; showJumps?: boolean }): Promise<PictureDifference[]> {
  const { look, fractions, quarters = 0, showJumps = false } = options;
  const { project, activeTabId } = get(projectStore());
  const shown = previewState.get();
  if (!shown.plan || shown.planTabId !== activeTabId) throw new Error('no plan for the active tab');
  const found = await filmInputOf(project, activeTabId, shown.plan, quarters);
  const input = { ...found, settings: { ...found.settings, look, showJumps } };
  const picture = filmPicture(input);
  const { width, height, view, scene } = filmScene(input);
  const canvas = filmCanvasOf(width, height);
  const ctx = canvas.getContext('2d')!;
  const renderer = look === 'thread' ? new StitchRenderer(documentCanvas(1, 1), planProvider().budget) : null;
  const layer = renderer ? new ThreadLayer(renderer, input.instances, filmCanvasOf) : new LineStamp(filmCanvasOf);
  const painter = new FramePainter(FILM_STYLE, 1, filmCanvasOf);
  try {
    const n = input.plan.stitches.length;
    let first: Uint8ClampedArray | null = null;
    const answers: PictureDifference[] = [];
    for (const index of [0, ...fractions.map((f) => Math.round(f * n))]) {
      picture.paintFilmFrame(index);
      painter.paint(ctx, scene, index, view, layer);
      const [a, b] = [picture.rgba(), ctx.getImageData(0, 0, width, height).data];
      first ??= b.slice();
      let [maxDiff, apart, drawn] = [0, 0, 0];
      for (let i = 0; i < b.length; i += 4) {
        const d = Math.max(Math.abs(a[i]! - b[i]!), Math.abs(a[i + 1]! - b[i + 1]!), Math.abs(a[i + 2]! - b[i + 2]!));
        maxDiff = Math.max(maxDiff, d);
        if (d > 2) apart++;
        if (b[i] !== first[i] || b[i + 1] !== first[i + 1] || b[i + 2] !== first[i + 2]) drawn++;
      }
      answers.push({ index, maxDiff, apart: apart / (width * height), drawn: drawn / (width * height) });
    }
    return answers;
  } finally {
    picture.dispose();
    layer.dispose();
    painter.dispose();
    renderer?.dispose();
    Object.assign(canvas, { width: 0, height: 0 });
  }
}

export function installFilmAutomation(): void {
  Object.assign(globalThis, { tessalineFilm: { compareLook } });
}
