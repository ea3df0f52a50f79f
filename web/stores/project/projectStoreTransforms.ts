// The project store's transform and arrangement actions: moving, scaling,
// turning and aligning the selection, path starts, fill guides, stacking
// order and groups.
import { addFillGuideCurve, bindFillGuide, unbindFillGuide } from '../../document/paths/fillGuides';
import type { DesignObject, Point } from '../../document/model';
import {
  applyObjectOrder,
  bringToFront,
  groupObjects,
  moveObjectsRelative,
  renameGroup,
  reorderObject,
  sendToBack,
  ungroupObjects,
} from '../../document/objectOrder';
import type { StitchParams } from '../../document/model/params';
import { reverseSelection, setObjectPathStart } from '../../document/paths/pathEdits';
import { deepCopy, findObject, mapObjects, withField } from '../../document/projectRecords';
import { spreadObjects } from '../../document/edits/spread';
import {
  alignSelection,
  centerSelection,
  distributeSelection,
  mirrorSelection,
  rotateSelection,
  scaleAll,
  scaleSelection,
  translateSelection,
  type AlignMode,
} from '../../document/edits/transforms';
import type { StoreCore } from './projectStoreCore';

export function transformActions(core: StoreCore) {
  const actions = {
    translateSelection: (dx: number, dy: number) => core.guarded(() => core.commit(translateSelection(core.project(), core.state.selection, dx, dy))),
    centerSelection: () => core.guarded(() => core.commit(centerSelection(core.project(), core.state.selection))),
    alignSelection: (mode: AlignMode, wholeGroups = true) =>
      core.guarded(() => core.commit(alignSelection(core.project(), core.state.selection, mode, wholeGroups))),
    distributeSelection: (axis: 'h' | 'v', mode: 'center' | 'gaps' = 'center') =>
      core.guarded(() => core.commit(distributeSelection(core.project(), core.state.selection, axis, mode))),
    spreadObjects: (percent: number) => core.guarded(() => core.commit(spreadObjects(core.project(), core.state.selection, percent))),
    scaleSelection: (sx: number, sy: number, origin: Point) =>
      core.guarded(() => core.commit(scaleSelection(core.project(), core.state.selection, sx, sy, origin))),
    rotateSelection: (degrees: number, pivot: Point) => core.guarded(() => core.commit(rotateSelection(core.project(), core.state.selection, degrees, pivot))),
    mirrorSelection: (axis: 'horizontal' | 'vertical') => core.guarded(() => core.commit(mirrorSelection(core.project(), core.state.selection, axis))),
    scaleAll: (factor: number) => core.guarded(() => core.commit(scaleAll(core.project(), factor))),
    reverseSelection: () => core.guarded(() => core.commit(reverseSelection(core.project(), core.state.selection))),
    releaseStartLock() {
      const ids = new Set(core.state.selection);
      core.commit(mapObjects(core.project(), (o) => (ids.has(o.id) ? withField(o, 'startLocked', undefined) : o)));
    },
    setObjectPathStart: (id: string, sub: number, idx: number) => core.guarded(() => core.commit(setObjectPathStart(core.project(), id, sub, idx))),
    setCoverGaps(id: string, gaps: readonly { sub: number; from: number; to: number }[]) {
      const o = findObject(core.project(), id);
      if (o?.params.mode !== 'applique') return;
      core.commit(mapObjects(core.project(), (x) => (x.id === id ? { ...x, params: { ...o.params, coverGaps: deepCopy(gaps) } as StitchParams } : x)));
    },
    bindFillGuide: (fillId: string, guideId: string) => core.guarded(() => core.commit(bindFillGuide(core.project(), fillId, guideId))),
    unbindFillGuide: (fillId: string) => core.guarded(() => core.commit(unbindFillGuide(core.project(), fillId))),
    addFillGuideCurve(fillId: string, guide: DesignObject) {
      core.guarded(() => {
        const next = addFillGuideCurve(core.project(), fillId, guide);
        if (next !== core.project()) core.commit(next, { selection: [fillId] });
      });
    },
    reorderObject: (id: string, index: number) => core.commit(reorderObject(core.project(), id, index)),
    applyObjectOrder: (ids: readonly string[]) => core.commit(applyObjectOrder(core.project(), ids)),
    moveObjectRelative: (id: string, beforeId: string | null, groupId?: string) => core.commit(moveObjectsRelative(core.project(), [id], beforeId, groupId)),
    moveObjectsRelative: (ids: readonly string[], beforeId: string | null, groupId?: string) =>
      core.commit(moveObjectsRelative(core.project(), ids, beforeId, groupId)),
    bringToFront: () => core.commit(bringToFront(core.project(), core.state.selection)),
    sendToBack: () => core.commit(sendToBack(core.project(), core.state.selection)),
    groupSelection: () => core.commit(groupObjects(core.project(), core.state.selection)),
    ungroupSelection: () => core.commit(ungroupObjects(core.project(), core.state.selection)),
    renameGroup: (groupId: string, name: string) => core.commit(renameGroup(core.project(), groupId, name)),
  };
  return actions;
}
