// A canvas tool under test: a real project store with the given objects, a
// fixed view (4 px per millimetre, the design origin at stage pixel 200, 200)
// and pointer events built from design millimetres.
import type { DesignObject, Point, Project } from '../../document/model';
import { projectWith, testSettings } from '../../document/testing/fixtures';
import { createProjectStore } from '../../stores/project/projectStore';
import { initialViewState, type SymmetryView, type ViewStateValue } from '../view/viewState';
import { toScreen } from '../view/viewport';
import { createOverlay, type EditorHost } from './host';
import type { KeptStroke } from './freehand/keptStroke';
import { toolMachine, type AnyMachine } from './machines';
import type { ToolPointer } from './toolTypes';

export const SCALE = 4;

export interface ToolHarness {
  host: EditorHost & { busy: boolean; freehandColor: string | null; axisDraft: unknown; kept: KeptStroke | null };
  /** The view the tools read; tests may change it between events. */
  machine: AnyMachine;
  view: Mutable<ViewStateValue>;
  /** Undo steps so far. */
  steps(): number;
  down(x: number, y: number, mods?: Mods): void;
  move(x: number, y: number, mods?: Mods): void;
  up(x: number, y: number, mods?: Mods): void;
  /** Press at `from`, move in `n` steps to `to`, release. */
  drag(from: Point, to: Point, mods?: Mods, n?: number): void;
  objects(): readonly DesignObject[];
}

type Mutable<T> = { -readonly [K in keyof T]: T[K] };

export type Mods = Partial<Pick<ToolPointer, 'shift' | 'alt' | 'add' | 'pointerType' | 'pressure'>>;

export function toolHarness(
  tool: string,
  objects: DesignObject[],
  opts: { selection?: string[]; view?: Partial<ViewStateValue>; project?: Partial<Project> } = {},
): ToolHarness {
  const store = createProjectStore({ settings: () => testSettings });
  store.loadProject(projectWith(objects, opts.project));
  if (opts.selection) store.setSelection(opts.selection);
  store.setTool(tool);
  const view: Mutable<ViewStateValue> = { ...initialViewState(), viewport: { scale: SCALE, tx: 200, ty: 200 }, snapEnabled: true, ...opts.view };
  const host = {
    store,
    view: () => view,
    settings: () => testSettings,
    overlay: createOverlay(),
    translate: (key: string) =>
      ({
        'editor.shape.rect': 'Rectangle',
        'editor.shape.ellipse': 'Ellipse',
        'editor.shape.line': 'Line',
        'editor.shape.path': 'Path',
        'editor.shape.freehand': 'Freehand',
      })[key] ?? key,
    busy: false,
    freehandColor: null as string | null,
    setFreehandColor(id: string) {
      host.freehandColor = id;
    },
    setBusy(on: boolean) {
      host.busy = on;
    },
    axisDraft: null as unknown,
    setSymmetry(tab: string, p: Partial<SymmetryView>) {
      const base: SymmetryView = view.symmetryByTab[tab] ?? { axisId: null, enabled: false, selected: false };
      view.symmetryByTab = { ...view.symmetryByTab, [tab]: { ...base, ...p } };
    },
    setAxisDraft(axis: unknown) {
      host.axisDraft = axis;
    },
    kept: null as KeptStroke | null,
    keepStroke(stroke: KeptStroke) {
      host.kept = stroke;
    },
  };
  const machine = toolMachine(tool, host)!;
  const base = store.get().past.length;
  const at = (x: number, y: number, mods: Mods = {}): ToolPointer => ({
    mm: { x, y },
    px: toScreen(view.viewport, { x, y }),
    shift: false,
    alt: false,
    add: false,
    button: 0,
    pointerType: 'mouse',
    pressure: 0.5,
    ...mods,
  });
  const harness: ToolHarness = {
    host,
    machine,
    view,
    steps: () => store.get().past.length - base,
    down: (x, y, m) => machine.pointerDown(at(x, y, m)),
    move: (x, y, m) => machine.pointerMove(at(x, y, m)),
    up: (x, y, m) => machine.pointerUp(at(x, y, m)),
    drag(from, to, m, n = 4) {
      harness.down(from.x, from.y, m);
      for (let i = 1; i <= n; i++) harness.move(from.x + ((to.x - from.x) * i) / n, from.y + ((to.y - from.y) * i) / n, m);
      harness.up(to.x, to.y, m);
    },
    objects: () => store.get().project.objects,
  };
  return harness;
}
