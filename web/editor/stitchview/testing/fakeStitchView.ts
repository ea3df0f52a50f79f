// A stand-in for the stitch view in DOM tests of its hosts, which have no
// canvas context to draw on: it keeps the heat error handler the host sets,
// the retries and the turns it asks for, and draws nothing.
//
//   vi.mock('../stitchview/StitchView', async () => ({ StitchView: (await import('../stitchview/testing/fakeStitchView')).FakeStitchView }));
//   fakeViews[0].failHeat(new Error('worker died'));

type Point = { x: number; y: number };

export class FakeStitchView {
  onHeatError: ((e: unknown) => void) | null = null;
  readonly retries: number[] = [];
  /** The quarter turns the host asked for, in order. */
  readonly turns: number[] = [];

  constructor() {
    fakeViews.push(this);
  }

  /** A heat job of the view failed. */
  failHeat(error: unknown): void {
    this.onHeatError?.(error);
  }
  setHeatErrorHandler(handler: ((e: unknown) => void) | null): void {
    this.onHeatError = handler;
  }
  retryHeat(upTo: number): void {
    this.retries.push(upTo);
  }
  worldToScreen = (p: Point): Point => p;
  screenToWorld = (p: Point): Point => p;
  screenToModel = (x: number, y: number): Point => ({ x, y });
  pxPerMm = (): number => 1;
  resize(): void {}
  setPlan(): void {}
  clearPlan(): void {}
  setView(): void {}
  setViewLive(): void {}
  beginViewGesture(): void {}
  endViewGesture(): void {}
  fitToView(): void {}
  setTurn(quarters: number): void {
    this.turns.push(quarters);
  }
  setShowJumps(): void {}
  setShowColorChanges(): void {}
  setShowPoints(): void {}
  setShowHeat(): void {}
  setDarkBackground(): void {}
  setDrawHoop(): void {}
  drawTo(): void {}
  dispose(): void {}
}

/** Every fake view made, in order; tests empty it after each case. */
export const fakeViews: FakeStitchView[] = [];
