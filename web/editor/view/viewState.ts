// The view state: how the design is looked at and drawn, apart from the
// design itself. One store holds the viewport, the fit scale, the display
// switches, the freehand preferences, the view's quarter turns, the pending
// pick modes and the per-tab symmetry view; its actions keep the invariants
// (stitch view and dim objects exclude each other, the pick modes exclude
// each other, the stitch overlap never exceeds the hoop overlap) and persist
// the switches that outlive the page. A storage failure reads as the default.
//
//   viewState.setViewport(zoomAt(get(viewState).viewport, p, f, fitScale));
//   viewState.setStitchView(false);
import { get, writable, type Readable } from 'svelte/store';
import { defaultSettings } from '../../stores/settings/defaults';
import { readStored, removeStored, writeStored } from '../../platform/storage';
import type { Point, Viewport } from './viewport';

export interface MultiHoopView {
  readonly enabled: boolean;
  readonly mode: string;
  readonly hoopOverlapMm: number;
  readonly stitchOverlapMm: number;
  readonly keepWhole: boolean;
  readonly offsetMm: Point;
}

export interface SymmetryView {
  readonly axisId: string | null;
  readonly enabled: boolean;
  readonly selected: boolean;
  readonly joined?: boolean;
  readonly sector?: unknown;
  readonly regionLocked?: boolean;
  readonly regionAxisCount?: number;
  /** The drawing mode that was on last, for the mode button. */
  readonly lastDrawingMode?: 'copies' | 'joined';
}

export type FreehandStitch = 'running' | 'satin';

export interface ViewStateValue {
  readonly viewport: Viewport;
  readonly fitScale: number;
  readonly userView: boolean;
  readonly cursorMm: Point | null;
  readonly snapEnabled: boolean;
  readonly nodeSnapEnabled: boolean;
  readonly shapeGripsLocked: boolean;
  readonly shapeId: string;
  readonly stitchView: boolean;
  readonly liveCalc: boolean;
  readonly dimObjects: boolean;
  readonly darkCanvas: boolean;
  readonly fingerDraws: boolean;
  readonly freehandClose: boolean;
  readonly freehandColorId: string | null;
  readonly freehandStitch: FreehandStitch;
  readonly freehandSatinWidthMm: number | null;
  readonly freehandPressure: boolean;
  readonly rotationQuarters: number;
  readonly rotationByTab: Readonly<Record<string, number>>;
  readonly collapsedSections: Readonly<Record<string, true>>;
  readonly multiHoop: MultiHoopView;
  readonly floatingPanels: Readonly<Record<string, Point>>;
  readonly symmetryByTab: Readonly<Record<string, SymmetryView>>;
  readonly symmetryAxisDraft: unknown;
  readonly symmetryPreview: unknown;
  readonly pendingPathBind: unknown;
  readonly pendingPatternMotif: unknown;
  readonly pendingRadialPick: unknown;
  readonly pendingFillGuide: unknown;
  readonly pendingKnifePath: boolean;
  readonly fillGuideError: unknown;
  readonly knifePathError: unknown;
  readonly selectionMenuExtra: unknown;
  readonly canvasBusy: boolean;
  readonly workBusy: 'load' | 'compute' | null;
  readonly stitchPictureIds: string;
}

/** The persisted switches: storage key and how the stored text reads and writes. */
interface Persisted<T> {
  readonly key: string;
  read(text: string | null): T;
  /** The text to store, or null to remove the key. */
  write(value: T): string | null;
}

const notZero = (key: string): Persisted<boolean> => ({ key, read: (t) => t !== '0', write: (v) => (v ? '1' : '0') });
const isOne = (key: string): Persisted<boolean> => ({ key, read: (t) => t === '1', write: (v) => (v ? '1' : '0') });

/** Quarter turns taken modulo 4, negative values wrapping. */
export const wrapQuarters = (q: number): number => (Number.isFinite(q) ? ((Math.trunc(q) % 4) + 4) % 4 : 0);

/** A freehand satin width clamped to 1..8 mm and rounded to 0.1 mm; null when it is no number. */
export function satinWidthOf(value: number | string | null): number | null {
  if (value === null || value === '') return null;
  const n = typeof value === 'number' ? value : Number(value);
  if (!Number.isFinite(n)) return null;
  return Math.round(Math.min(8, Math.max(1, n)) * 10) / 10;
}

function parseJson(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

export const PERSISTED = {
  shapeGripsLocked: { key: 'tessaline.shapeGripsLocked.v1', read: (t) => t === '1', write: (v) => (v ? '1' : '0') },
  stitchView: notZero('loomquill.stitchView'),
  liveCalc: notZero('loomquill.liveCalc'),
  darkCanvas: isOne('loomquill.darkCanvasBg'),
  fingerDraws: isOne('loomquill.fingerDraws'),
  freehandClose: notZero('loomquill.freehandClose'),
  freehandColorId: { key: 'loomquill.freehandColor', read: (t) => (t ? t : null), write: (v) => v },
  freehandStitch: {
    key: 'loomquill.freehandStitch',
    read: (t) => (t === 'satin' ? 'satin' : 'running'),
    write: (v) => v,
  },
  freehandSatinWidthMm: {
    key: 'loomquill.freehandSatinWidthMm',
    read: (t) => satinWidthOf(t),
    write: (v) => (v === null ? null : String(v)),
  },
  freehandPressure: { key: 'tessaline.freehandPressure.v1', read: (t) => t === 'true', write: (v) => String(v) },
  rotationQuarters: {
    key: 'loomquill.rotationQuarters',
    read: (t) => (t === '1' || t === '2' || t === '3' ? Number(t) : 0),
    write: (v) => String(v),
  },
  rotationByTab: {
    key: 'loomquill.rotationByTab',
    read: (t) => {
      const v = parseJson(t);
      if (!isRecord(v)) return {};
      const out: Record<string, number> = {};
      for (const [tab, q] of Object.entries(v)) if (typeof q === 'number' && Number.isFinite(q)) out[tab] = wrapQuarters(q);
      return out;
    },
    write: (v) => JSON.stringify(v),
  },
  collapsedSections: {
    key: 'tessaline.collapsedSections.v1',
    read: (t) => {
      const v = parseJson(t);
      const out: Record<string, true> = {};
      if (Array.isArray(v)) for (const id of v) if (typeof id === 'string') out[id] = true;
      return out;
    },
    write: (v) => JSON.stringify(Object.keys(v)),
  },
} satisfies { [K in keyof ViewStateValue]?: Persisted<ViewStateValue[K]> };

type PersistedKey = keyof typeof PERSISTED;

function readPersisted<K extends PersistedKey>(key: K): ViewStateValue[K] {
  const p = PERSISTED[key] as unknown as Persisted<ViewStateValue[K]>;
  return p.read(readStored(p.key));
}

function writePersisted<K extends PersistedKey>(key: K, value: ViewStateValue[K]): void {
  const p = PERSISTED[key] as unknown as Persisted<ViewStateValue[K]>;
  const text = p.write(value);
  if (text === null) removeStored(p.key);
  else writeStored(p.key, text);
}

export interface MultiHoopSettings {
  readonly multiHoopEnabled: boolean;
  readonly multiHoopOverlapMm: number;
  readonly stitchOverlapMm: number;
  readonly multiHoopKeepWhole: boolean;
}

/** The store's first value: defaults, with the persisted switches read from storage. */
export function initialViewState(settings: MultiHoopSettings = defaultSettings()): ViewStateValue {
  const stitchView = readPersisted('stitchView');
  return {
    viewport: { scale: 4, tx: 0, ty: 0 },
    fitScale: 4,
    userView: false,
    cursorMm: null,
    snapEnabled: true,
    nodeSnapEnabled: false,
    shapeGripsLocked: readPersisted('shapeGripsLocked'),
    shapeId: 'star',
    stitchView,
    liveCalc: readPersisted('liveCalc'),
    dimObjects: false,
    darkCanvas: readPersisted('darkCanvas'),
    fingerDraws: readPersisted('fingerDraws'),
    freehandClose: readPersisted('freehandClose'),
    freehandColorId: readPersisted('freehandColorId'),
    freehandStitch: readPersisted('freehandStitch'),
    freehandSatinWidthMm: readPersisted('freehandSatinWidthMm'),
    freehandPressure: readPersisted('freehandPressure'),
    rotationQuarters: readPersisted('rotationQuarters'),
    rotationByTab: readPersisted('rotationByTab'),
    collapsedSections: readPersisted('collapsedSections'),
    multiHoop: withOverlapRule({
      enabled: settings.multiHoopEnabled,
      mode: 'grid',
      hoopOverlapMm: settings.multiHoopOverlapMm,
      stitchOverlapMm: settings.stitchOverlapMm,
      keepWhole: settings.multiHoopKeepWhole,
      offsetMm: { x: 0, y: 0 },
    }),
    floatingPanels: {},
    symmetryByTab: {},
    symmetryAxisDraft: null,
    symmetryPreview: null,
    pendingPathBind: null,
    pendingPatternMotif: null,
    pendingRadialPick: null,
    pendingFillGuide: null,
    pendingKnifePath: false,
    fillGuideError: null,
    knifePathError: null,
    selectionMenuExtra: null,
    canvasBusy: false,
    workBusy: null,
    stitchPictureIds: '',
  };
}

function withOverlapRule(m: MultiHoopView): MultiHoopView {
  return m.stitchOverlapMm > m.hoopOverlapMm ? { ...m, stitchOverlapMm: m.hoopOverlapMm } : m;
}

/** Starting position of the n-th floating panel. */
export const floatingPosition = (n: number): Point => ({ x: 96 + 28 * n, y: 104 + 28 * n });

export function createViewState(settings?: MultiHoopSettings) {
  const store = writable<ViewStateValue>(initialViewState(settings));
  let current!: ViewStateValue;
  store.subscribe((s) => (current = s));
  const patch = (p: Partial<ViewStateValue>) => store.update((s) => ({ ...s, ...p }));
  const persisted =
    <K extends PersistedKey>(key: K) =>
    (value: ViewStateValue[K]) => {
      patch({ [key]: value } as Partial<ViewStateValue>);
      writePersisted(key, value);
    };
  const plain =
    <K extends keyof ViewStateValue>(key: K) =>
    (value: ViewStateValue[K]) =>
      patch({ [key]: value } as Partial<ViewStateValue>);

  return {
    subscribe: store.subscribe as Readable<ViewStateValue>['subscribe'],
    setViewport(viewport: Viewport, byUser = true) {
      store.update((s) => ({ ...s, viewport, userView: s.userView || byUser }));
    },
    applyFit(viewport: Viewport, fitScale: number) {
      patch({ viewport, fitScale, userView: false });
    },
    setFitScale: plain('fitScale'),
    setCursor: plain('cursorMm'),
    setSnapEnabled: plain('snapEnabled'),
    setNodeSnapEnabled: plain('nodeSnapEnabled'),
    setShapeGripsLocked: persisted('shapeGripsLocked'),
    setShapeId: plain('shapeId'),
    setStitchView(on: boolean) {
      patch(on ? { stitchView: true, dimObjects: false } : { stitchView: false });
      writePersisted('stitchView', on);
    },
    setDimObjects(on: boolean) {
      patch(on ? { dimObjects: true, stitchView: false } : { dimObjects: false });
      if (on) writePersisted('stitchView', false);
    },
    setLiveCalc: persisted('liveCalc'),
    setDarkCanvas: persisted('darkCanvas'),
    setFingerDraws: persisted('fingerDraws'),
    setFreehandClose: persisted('freehandClose'),
    setFreehandColorId: persisted('freehandColorId'),
    setFreehandStitch: persisted('freehandStitch'),
    setFreehandSatinWidthMm(value: number | string | null) {
      const width = satinWidthOf(value);
      patch({ freehandSatinWidthMm: width });
      writePersisted('freehandSatinWidthMm', width);
    },
    setFreehandPressure: persisted('freehandPressure'),
    setRotationQuarters(q: number) {
      const quarters = wrapQuarters(q);
      let byTab: Readonly<Record<string, number>> = {};
      store.update((s) => ((byTab = s.rotationByTab), { ...s, rotationQuarters: quarters }));
      writePersisted('rotationQuarters', quarters);
      writePersisted('rotationByTab', byTab);
    },
    carryRotationToTab(fromTab: string | null, toTab: string) {
      let next: ViewStateValue | undefined;
      store.update((s) => {
        const byTab = fromTab === null ? s.rotationByTab : { ...s.rotationByTab, [fromTab]: s.rotationQuarters };
        next = { ...s, rotationByTab: byTab, rotationQuarters: byTab[toTab] ?? 0 };
        return next;
      });
      writePersisted('rotationQuarters', next!.rotationQuarters);
      writePersisted('rotationByTab', next!.rotationByTab);
    },
    toggleSection(id: string) {
      let sections: Readonly<Record<string, true>> = {};
      store.update((s) => {
        const { [id]: was, ...rest } = s.collapsedSections;
        sections = was ? rest : { ...s.collapsedSections, [id]: true };
        return { ...s, collapsedSections: sections };
      });
      writePersisted('collapsedSections', sections);
    },
    setMultiHoop(p: Partial<MultiHoopView>) {
      store.update((s) => ({ ...s, multiHoop: withOverlapRule({ ...s.multiHoop, ...p }) }));
    },
    setPanelFloating(id: string, on: boolean, position?: Point) {
      store.update((s) => {
        if (!on) {
          const { [id]: _gone, ...rest } = s.floatingPanels;
          return { ...s, floatingPanels: rest };
        }
        if (s.floatingPanels[id]) return s;
        const at = position ?? floatingPosition(Object.keys(s.floatingPanels).length);
        return { ...s, floatingPanels: { ...s.floatingPanels, [id]: at } };
      });
    },
    setPanelPos(id: string, position: Point) {
      store.update((s) => (s.floatingPanels[id] ? { ...s, floatingPanels: { ...s.floatingPanels, [id]: position } } : s));
    },
    setSymmetryView(tab: string, p: Partial<SymmetryView>) {
      store.update((s) => {
        const base: SymmetryView = s.symmetryByTab[tab] ?? { axisId: null, enabled: false, selected: false };
        return { ...s, symmetryByTab: { ...s.symmetryByTab, [tab]: { ...base, ...p } } };
      });
    },
    setSymmetryAxisDraft: plain('symmetryAxisDraft'),
    setSymmetryPreview: plain('symmetryPreview'),
    setPendingPathBind: (v: unknown) => patch({ pendingPathBind: v, pendingRadialPick: null, fillGuideError: null }),
    setPendingRadialPick: (v: unknown) =>
      patch({ pendingRadialPick: v, pendingPatternMotif: null, pendingPathBind: null, pendingFillGuide: null, pendingKnifePath: false }),
    setPendingPatternMotif: (v: unknown) => patch({ pendingPatternMotif: v, pendingRadialPick: null }),
    setPendingFillGuide: (v: unknown) => patch({ pendingFillGuide: v, fillGuideError: null, pendingRadialPick: null }),
    setPendingKnifePath: (v: boolean) => patch({ pendingKnifePath: v, knifePathError: null, pendingRadialPick: null }),
    setFillGuideError: plain('fillGuideError'),
    setKnifePathError: plain('knifePathError'),
    setSelectionMenuExtra: plain('selectionMenuExtra'),
    setCanvasBusy: plain('canvasBusy'),
    setWorkBusy: plain('workBusy'),
    setStitchPictureIds(ids: string) {
      if (current.stitchPictureIds !== ids) patch({ stitchPictureIds: ids });
    },
  };
}

export type ViewState = ReturnType<typeof createViewState>;

/** The page's view state. */
export const viewState: ViewState = createViewState();

/** The multi-hoop view's settings as the engine's planning reads them. */
export function multiHoopPlanning() {
  const view = get(viewState).multiHoop;
  return { ...view, enabled: true, mode: view.mode === 'manual' ? ('manual' as const) : ('grid' as const) };
}
