// The mounted stitch layer, for the WebDriver hook only: its renderer state
// and a way to lose its WebGL context on purpose.

export interface CanvasLayerHandle {
  debugState(): { active: string; renderer: { id: number; uploads: number; count: number } | null; setCount: number | null; moving: boolean };
  loseContext(): boolean;
  restoreContext(): boolean;
  rebuildRenderer(): void;
  redrawFully(): void;
}

let current: CanvasLayerHandle | null = null;

export function registerCanvasLayer(layer: CanvasLayerHandle | null): void {
  current = layer;
}

export const canvasLayer = (): CanvasLayerHandle | null => current;
