// The preview panel's store: the plan shown (and the tab it belongs to),
// whether it is being computed or failed, and per tab the view (zoom, pan)
// and the chosen hoop frame; the display options are shared by the preview
// panel and the stitch-file editor. Entries of closed tabs are dropped.
//
//   previewState.arm();                       // the first time the panel shows
//   previewState.setView(tabId, { zoom: 2, panX: 0, panY: 0 });
//   previewState.setOption('showJumps', true);
import { writable } from 'svelte/store';
import type { Diagnostic } from '../../engine/diagnostics';
import type { StitchPlan } from '../../engine/plan';
import type { PreviewFrame } from './previewFrames';

export interface PreviewView {
  readonly zoom: number;
  readonly panX: number;
  readonly panY: number;
}

export type PreviewOption = 'showJumps' | 'showColorChanges' | 'showPoints' | 'showHeat';

export interface PreviewStateValue {
  readonly plan: StitchPlan | null;
  readonly planTabId: string | null;
  readonly compiling: boolean;
  readonly errorMessage: string | null;
  readonly error: Diagnostic | null;
  /** The active tab's multi-hoop frames; none when its design is played as one plan. */
  readonly frames: readonly PreviewFrame[];
  readonly viewByTab: Readonly<Record<string, PreviewView>>;
  readonly frameIdxByTab: Readonly<Record<string, number>>;
  readonly showJumps: boolean;
  readonly showColorChanges: boolean;
  readonly showPoints: boolean;
  readonly showHeat: boolean;
  /** Plans are requested only once the panel was shown. */
  readonly armed: boolean;
}

export const DEFAULT_VIEW: PreviewView = Object.freeze({ zoom: 1, panX: 0, panY: 0 });
export const PREVIEW_ZOOM = { min: 0.5, max: 16, step: 1.5 } as const;

const initial: PreviewStateValue = {
  plan: null,
  planTabId: null,
  compiling: false,
  errorMessage: null,
  error: null,
  frames: [],
  viewByTab: {},
  frameIdxByTab: {},
  showJumps: false,
  showColorChanges: false,
  showPoints: false,
  showHeat: false,
  armed: false,
};

const without = <T>(record: Readonly<Record<string, T>>, keep: ReadonlySet<string>) => Object.fromEntries(Object.entries(record).filter(([k]) => keep.has(k)));

export function createPreviewState() {
  const store = writable(initial);
  let value = initial;
  store.subscribe((v) => (value = v));
  const update = (patch: Partial<PreviewStateValue>) => store.update((v) => ({ ...v, ...patch }));

  return {
    subscribe: store.subscribe,
    get: () => value,
    arm: () => value.armed || update({ armed: true }),
    viewOf: (tabId: string) => value.viewByTab[tabId] ?? DEFAULT_VIEW,
    frameIdxOf: (tabId: string) => value.frameIdxByTab[tabId] ?? 0,
    setView: (tabId: string, view: PreviewView) => update({ viewByTab: { ...value.viewByTab, [tabId]: view } }),
    /** The frame index of a tab, given or from the current one, kept within the frames there are. */
    setFrameIdx(tabId: string, index: number | ((current: number) => number)) {
      const next = typeof index === 'function' ? index(value.frameIdxByTab[tabId] ?? 0) : index;
      const top = Math.max(0, value.frames.length - 1);
      update({ frameIdxByTab: { ...value.frameIdxByTab, [tabId]: Math.min(Math.max(0, Math.trunc(next)), top) } });
    },
    /** The active tab's frames; its frame index is kept within them. */
    setFrames(tabId: string, frames: readonly PreviewFrame[]) {
      if (frames === value.frames) return;
      const index = Math.min(value.frameIdxByTab[tabId] ?? 0, Math.max(0, frames.length - 1));
      update({ frames, frameIdxByTab: { ...value.frameIdxByTab, [tabId]: index } });
    },
    setOption: (key: PreviewOption, on: boolean) => value[key] !== on && update({ [key]: on }),
    setPlan: (plan: StitchPlan | null, planTabId: string | null) => update({ plan, planTabId, compiling: false, errorMessage: null, error: null }),
    setCompiling: (compiling: boolean) => value.compiling !== compiling && update({ compiling }),
    setError: (errorMessage: string, error: Diagnostic | null) => update({ errorMessage, error, compiling: false }),
    /** Drops what belongs to tabs that are no longer open. */
    keepTabs(open: readonly string[]) {
      const keep = new Set(open);
      const planGone = value.planTabId !== null && !keep.has(value.planTabId);
      update({
        viewByTab: without(value.viewByTab, keep),
        frameIdxByTab: without(value.frameIdxByTab, keep),
        ...(planGone && { plan: null, planTabId: null }),
      });
    },
  };
}

export type PreviewState = ReturnType<typeof createPreviewState>;

/** The page's one preview store. */
export const previewState = createPreviewState();
