// The canvas picks the panels arm: a fill's guide curve, a text's or
// pattern's path, a pattern's motif (each the next object clicked on the
// canvas) and a radial pattern's centre (the next point clicked). An armed
// pick lives in the view state; the watcher completes it when the select
// tool selects another object, or, for the centre, takes the press on the
// canvas itself. Escape, another tab or disarming ends a pick. A text that
// cannot be laid out along the picked path stays as it was, and says why.
//
//   armPick({ kind: 'fillGuide', tabId, fillId });
//   const stop = watchPicks(store);   // once, while the editor is shown
import { get } from 'svelte/store';
import { FontTextError } from '../../document/text/textGenerators';
import { translate } from '../../platform/i18n';
import { showToast } from '../../stores/notices/toasts';
import type { ProjectStore } from '../../stores/project/projectStore';
import { viewState } from '../view/viewState';
import { rotateQuarter, rotatedSize, toDesign, type Point } from '../view/viewport';

export type CanvasPick =
  | { readonly kind: 'fillGuide'; readonly tabId: string; readonly fillId: string }
  | { readonly kind: 'pathBind'; readonly tabId: string; readonly genId: string }
  | { readonly kind: 'patternMotif'; readonly tabId: string; readonly pathId: string }
  | { readonly kind: 'radialPivot'; readonly tabId: string; readonly ids: readonly string[] };

const isPick = (v: unknown, kind: CanvasPick['kind']): boolean => typeof v === 'object' && v !== null && (v as CanvasPick).kind === kind;

/** The armed pick, if any. */
export function armedPick(): CanvasPick | null {
  const v = get(viewState);
  for (const value of [v.pendingFillGuide, v.pendingPathBind, v.pendingPatternMotif, v.pendingRadialPick]) {
    if (isPick(value, 'fillGuide') || isPick(value, 'pathBind') || isPick(value, 'patternMotif') || isPick(value, 'radialPivot')) return value as CanvasPick;
  }
  return null;
}

export function armPick(pick: CanvasPick): void {
  disarmPicks();
  if (pick.kind === 'fillGuide') viewState.setPendingFillGuide(pick);
  else if (pick.kind === 'pathBind') viewState.setPendingPathBind(pick);
  else if (pick.kind === 'patternMotif') viewState.setPendingPatternMotif(pick);
  else viewState.setPendingRadialPick(pick);
}

export function disarmPicks(): void {
  const v = get(viewState);
  if (v.pendingFillGuide) viewState.setPendingFillGuide(null);
  if (v.pendingPathBind) viewState.setPendingPathBind(null);
  if (v.pendingPatternMotif) viewState.setPendingPatternMotif(null);
  if (v.pendingRadialPick) viewState.setPendingRadialPick(null);
}

/** The objects that arming the pick started from: clicking one of them picks nothing. */
function sourcesOf(pick: CanvasPick, store: ProjectStore): readonly string[] {
  if (pick.kind === 'fillGuide') return [pick.fillId];
  if (pick.kind === 'patternMotif') return [pick.pathId];
  if (pick.kind === 'radialPivot') return pick.ids;
  return store
    .get()
    .project.objects.filter((o) => o.genId === pick.genId)
    .map((o) => o.id);
}

/** The message of a text that cannot be laid out along the picked path. */
const pathBindErrorKey = (error: unknown): string =>
  error instanceof FontTextError && (error.key === 'fonts.pathShort' || error.key === 'fonts.pathUnavailable') ? error.key : 'fonts.originalSizeError';

/** Completes an object pick with the picked object. */
function completeObjectPick(pick: CanvasPick, pickedId: string, store: ProjectStore, notifyError: (key: string) => void): void {
  disarmPicks();
  if (pick.kind === 'fillGuide') {
    store.bindFillGuide(pick.fillId, pickedId);
    store.setSelection([pick.fillId]);
  } else if (pick.kind === 'pathBind') {
    // A text the path cannot carry keeps its place; the layout's refusal is shown instead of escaping the click.
    try {
      store.editGenerator(pick.genId, { pathId: pickedId });
    } catch (error) {
      notifyError(pathBindErrorKey(error));
    }
  } else if (pick.kind === 'patternMotif') {
    store.createPatternGenerator([pickedId], pick.pathId, get(viewState).rotationQuarters);
  }
}

/** A press on the canvas frame in design millimetres, through the view's quarter turns. */
export function framePointMm(frame: DOMRect, client: Point, quarters: number, view: Parameters<typeof toDesign>[0]): Point {
  const centred = rotateQuarter({ x: client.x - frame.left - frame.width / 2, y: client.y - frame.top - frame.height / 2 }, quarters);
  const stage = rotatedSize(frame.width, frame.height, quarters);
  return toDesign(view, { x: centred.x + stage.w / 2, y: centred.y + stage.h / 2 });
}

/** Completes armed picks from the store's selection and the presses on the canvas (events of `target`); returns the stop function. */
export function watchPicks(
  store: ProjectStore,
  target: EventTarget = window,
  notifyError: (key: string) => void = (key) => showToast('err', translate(key)),
): () => void {
  let lastSelection = store.get().selection;
  const unsubscribe = store.subscribe((state) => {
    const pick = armedPick();
    const changed = state.selection !== lastSelection;
    lastSelection = state.selection;
    if (!pick) return;
    if (pick.tabId !== state.activeTabId) return disarmPicks();
    const picked = state.selection.length === 1 ? state.selection[0]! : null;
    if (changed && picked && pick.kind !== 'radialPivot' && !sourcesOf(pick, store).includes(picked)) completeObjectPick(pick, picked, store, notifyError);
  });
  const onKey = (e: Event) => {
    if ((e as KeyboardEvent).key === 'Escape' && armedPick()) disarmPicks();
  };
  const onPress = (event: Event) => {
    const e = event as PointerEvent;
    const pick = armedPick();
    const frame = (e.target as Element | null)?.closest?.('.lq-canvas-frame');
    if (pick?.kind !== 'radialPivot' || !frame || e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    const v = get(viewState);
    const pivot = framePointMm(frame.getBoundingClientRect(), { x: e.clientX, y: e.clientY }, v.rotationQuarters, v.viewport);
    disarmPicks();
    store.createRadialPattern(pick.ids, pivot);
  };
  target.addEventListener('keydown', onKey);
  target.addEventListener('pointerdown', onPress, true);
  return () => {
    unsubscribe();
    target.removeEventListener('keydown', onKey);
    target.removeEventListener('pointerdown', onPress, true);
  };
}
