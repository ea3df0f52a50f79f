// Test helpers: canvases whose 2D contexts record every call with the style
// in force, and a Path2D that records its segments, for the film's painters
// under Node.
export interface Call {
  readonly name: string;
  readonly args: readonly unknown[];
  readonly fillStyle: unknown;
  readonly strokeStyle: unknown;
  readonly lineWidth: unknown;
}

export interface FakeCanvas {
  width: number;
  height: number;
  readonly calls: Call[];
  getContext(kind: '2d'): CanvasRenderingContext2D;
}

export function fakeCanvas(width = 0, height = 0): FakeCanvas {
  const calls: Call[] = [];
  const state: Record<string, unknown> = { fillStyle: '#000', strokeStyle: '#000', lineWidth: 1 };
  // What createPattern and the gradient calls answer.
  const paint = { setTransform: () => undefined, addColorStop: () => undefined };
  const ctx = new Proxy(state, {
    get: (target, name) =>
      name in target
        ? target[name as string]
        : (...args: unknown[]) => {
            calls.push({ name: String(name), args, fillStyle: target.fillStyle, strokeStyle: target.strokeStyle, lineWidth: target.lineWidth });
            return paint;
          },
    set: (target, name, value) => ((target[name as string] = value), true),
  });
  const canvas = {
    _width: width,
    _height: height,
    calls,
    get width() {
      return this._width;
    },
    // Setting a side clears a canvas: the recorded calls go with it.
    set width(v: number) {
      this._width = v;
      calls.length = 0;
    },
    get height() {
      return this._height;
    },
    set height(v: number) {
      this._height = v;
      calls.length = 0;
    },
    getContext: () => ctx as unknown as CanvasRenderingContext2D,
  };
  return canvas as unknown as FakeCanvas;
}

/** A document whose canvases are fake ones, all kept in `made`. */
export function fakeDocument() {
  const made: FakeCanvas[] = [];
  const doc = { createElement: () => (made.push(fakeCanvas()), made[made.length - 1]) } as unknown as Document;
  return { doc, made };
}

/** Installs a recording Path2D on the global object (Node has none). */
export function installPath2D(): void {
  class RecordingPath {
    readonly ops: (readonly [string, ...number[]])[] = [];
    moveTo = (x: number, y: number) => void this.ops.push(['M', x, y]);
    lineTo = (x: number, y: number) => void this.ops.push(['L', x, y]);
    bezierCurveTo = (...a: number[]) => void this.ops.push(['C', ...a]);
    closePath = () => void this.ops.push(['Z']);
  }
  (globalThis as Record<string, unknown>).Path2D ??= RecordingPath;
}

export const callsNamed = (calls: readonly Call[], name: string) => calls.filter((c) => c.name === name);
