// The freehand stroke: samples from every pointer event (coalesced ones
// included), at most 8,192 (beyond that every second is dropped, the last
// kept), fitted live into a smooth path. A fit slower than 8 ms keeps the
// previous fit for the next frame with the new tail appended as a polyline,
// and the frame after fits again. The release adds a freehand object: running
// or fill by closure, or a satin stroke whose width follows the pen's
// pressure when it has any.
import type { Path, Point } from '../../../document/model';
import type { SatinParams, StitchParams } from '../../../document/model/params';
import { deepCopy } from '../../../document/projectRecords';
import { freehandToPath } from '../../../document/paths/freehand';
import { pxToMm, type EditorHost } from '../host';
import { joinedFreehandPath } from '../../../document/symmetry/sectorDrawing';
import { activeJoinedSector, addDrawn, drawnObject } from '../newObjects';
import type { ToolPointer } from '../toolTypes';
import { pressureWidthProfile } from './widthProfile';
import { freehandSatinWidth } from './widthRail';
import { ClosedStrokeBaker, runningPreview, satinZigzag } from './livePreview';
import { keepsPreview } from './keptStroke';

export const MAX_SAMPLES = 8192;
export const FIT_BUDGET_MS = 8;
const MIN_STEP_MM = 1e-4;

export interface FreehandSample {
  readonly mm: Point;
  readonly pressure: number;
}

const corner = (p: Point) => ({ p, hIn: null, hOut: null, smooth: false });

export class FreehandContext {
  points: Point[] = [];
  pressures: number[] = [];
  /** A pen whose pressure ever left 0.5 by more than 0.01. */
  pressureSupported = false;
  private usesPressure = false;
  private fit: Path | null = null;
  private fittedCount = 0;
  private coolNext = false;
  private readonly baker: ClosedStrokeBaker | null;

  constructor(
    readonly host: EditorHost,
    readonly clock: () => number = () => performance.now(),
  ) {
    const bake = host.bake?.bind(host);
    this.baker = bake ? new ClosedStrokeBaker(bake, (lines) => this.host.overlay.get().draft && this.host.overlay.patch({ stitches: lines }), clock) : null;
  }

  private options(e: Pick<ToolPointer, 'shift' | 'alt'>) {
    const v = this.host.view();
    return { smoothing: this.host.settings().freehandSmoothing / 10, autoClose: v.freehandClose && !e.shift && !e.alt };
  }

  begin(e: ToolPointer): void {
    const v = this.host.view();
    this.usesPressure = e.pointerType === 'pen' && v.freehandPressure && v.freehandStitch === 'satin';
    this.points = [];
    this.pressures = [];
    this.pressureSupported = false;
    this.fit = null;
    this.fittedCount = 0;
    this.coolNext = false;
    this.add([{ mm: e.mm, pressure: e.pressure }]);
    this.host.setBusy(true);
  }

  add(samples: readonly FreehandSample[]): void {
    for (const s of samples) {
      const pressure = this.usesPressure ? Math.min(1, Math.max(0, s.pressure)) : 0.5;
      if (Math.abs(pressure - 0.5) > 0.01) this.pressureSupported = true;
      const last = this.points[this.points.length - 1];
      if (last && Math.hypot(s.mm.x - last.x, s.mm.y - last.y) <= MIN_STEP_MM) {
        this.points[this.points.length - 1] = s.mm;
        this.pressures[this.pressures.length - 1] = pressure;
        continue;
      }
      this.points.push(s.mm);
      this.pressures.push(pressure);
      if (this.points.length > MAX_SAMPLES) this.halve();
    }
  }

  /** Drops every second sample, keeping the last. */
  private halve(): void {
    const keep = (_: unknown, i: number, a: readonly unknown[]) => i % 2 === 0 || i === a.length - 1;
    this.points = this.points.filter(keep);
    this.pressures = this.pressures.filter(keep);
    this.fittedCount = 0;
  }

  /** The stroke as a path: fitted, or in a joined sector held inside it by the sector's drawing rules. */
  private strokePath(e: Pick<ToolPointer, 'shift' | 'alt'>): Path | null {
    const joined = activeJoinedSector(this.host);
    const o = this.options(e);
    if (!joined) return freehandToPath(this.points, o);
    const satin = this.host.view().freehandStitch === 'satin';
    return joinedFreehandPath(this.points, joined.axis, joined.sector, { ...o, toleranceMm: pxToMm(this.host, 6), satin });
  }

  /** The live path of this frame. */
  preview(e: Pick<ToolPointer, 'shift' | 'alt'>): Path | null {
    if (this.coolNext && this.fit) {
      this.coolNext = false;
      const tail = this.points.slice(Math.max(0, this.fittedCount - 1)).map(corner);
      return { subpaths: [...this.fit.subpaths, { anchors: tail, closed: false }] };
    }
    const started = this.clock();
    const fit = this.strokePath(e);
    this.coolNext = this.clock() - started > FIT_BUDGET_MS;
    if (fit) {
      this.fit = fit;
      this.fittedCount = this.points.length;
    }
    return fit ?? { subpaths: [{ anchors: this.points.map(corner), closed: false }] };
  }

  show(e: Pick<ToolPointer, 'shift' | 'alt'>): void {
    const draft = this.preview(e);
    this.host.overlay.patch({ draft, ...(draft && { stitches: this.liveStitches(draft) }) });
  }

  /** The stroke's live stitches, with the stitch view and live calculation on; a closed stroke keeps its last result until the engine answers. */
  private liveStitches(path: Path) {
    const v = this.host.view();
    if (!v.stitchView || !v.liveCalc) return null;
    const closed = path.subpaths.some((s) => s.closed);
    if (closed) {
      this.baker?.update(drawnObject(this.host, 'freehand', path, this.params(path)));
      return this.host.overlay.get().stitches;
    }
    if (v.freehandStitch !== 'satin') return runningPreview(path, Number(this.host.settings().running.stitchLenMm) || 2.5);
    const params = this.params(path) as SatinParams;
    return satinZigzag(path, params.widthMm, Number(params.spacingMm) || 0.4, params.widthProfile);
  }

  /** The stroke's parameters: satin with the set width (1..8 mm, 0.1 steps) and a pressure profile, or the fill and running defaults. */
  private params(path: Path): StitchParams | undefined {
    const v = this.host.view();
    if (v.freehandStitch !== 'satin') return undefined;
    const closed = path.subpaths.some((s) => s.closed);
    const { autoDensity: _auto, ...defaults } = deepCopy(this.host.settings().satin) as unknown as SatinParams;
    const width = freehandSatinWidth(v.freehandSatinWidthMm, defaults.widthMm);
    const satin: SatinParams = { ...defaults, mode: 'satin', widthMm: width, style: closed ? 'auto' : 'contour' };
    const { foam: _foam, ...withoutFoam } = satin;
    if (closed || !this.pressureSupported) return closed ? satin : withoutFoam;
    const profile = pressureWidthProfile(this.points, this.pressures, width);
    return profile ? { ...withoutFoam, widthProfile: profile } : withoutFoam;
  }

  finish(e: ToolPointer): void {
    const path = this.strokePath(e);
    const lines = this.host.overlay.get().stitches;
    const joined = activeJoinedSector(this.host) !== null;
    this.end();
    if (!path) return;
    const object = drawnObject(this.host, 'freehand', path, this.params(path));
    addDrawn(this.host, [object]);
    const v = this.host.view();
    const closed = path.subpaths.some((s) => s.closed);
    const { project, activeTabId } = this.host.store.get();
    if (!lines?.length || !keepsPreview({ closed, satin: v.freehandStitch === 'satin', stitchView: v.stitchView, liveCalc: v.liveCalc, joined })) return;
    if (!project.objects.some((o) => o.id === object.id)) return;
    const hex = project.palette.find((p) => p.id === object.colorId)?.hex ?? '#888888';
    this.host.keepStroke?.({ id: object.id, tabId: activeTabId, hex, lines });
  }

  end(): void {
    this.baker?.stop();
    this.host.overlay.clear();
    this.host.setBusy(false);
  }
}
