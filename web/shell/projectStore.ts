// The project store: the page's single source of truth for the open vector
// projects. One small reactive store holds the active tab's project with its
// selection and undo history, the sleeping tabs, and the clipboards shared by
// all tabs. Every edit is one named action; every action that changes the
// project runs the commit step and pushes exactly one undo step. State is
// replaced, never mutated, and subscribers are told synchronously; an action
// that finds nothing to do leaves the state (and the subscribers) alone.
//
//   const store = createProjectStore();
//   store.translateSelection(2, 0);
//   store.undo();
//   store.isDirty();   // false: undo restored the saved value
import { writable } from 'svelte/store';
import { placeBastingFrame } from '../document/edits/bastingFrame';
import { duplicateSelection } from '../document/edits/copies';
import { replacePalette } from '../document/colors';
import { derivedRules, symmetryErrorKey } from '../document/derivedRules';
import { duplicateSelectionGrid, duplicateSelectionLinear, type LinearOptions } from '../document/edits/duplication';
import { applyObjectEdits, type ObjectEditSet } from '../document/edits/editSets';
import { addFillGuideCurve, bindFillGuide, unbindFillGuide } from '../document/paths/fillGuides';
import {
  applyStitchTextPalette,
  createPatternGenerator,
  createRadialPattern,
  deleteGenerator,
  dissolveGenerator,
  editGenerator,
  isMulticolorFont,
  withUsedGlyphs,
} from '../document/generators/generators';
import { applyImageImport, importObjects, type ImageImportOptions, type Placement, type TracedResult } from '../document/files/imports';
import {
  centerImage,
  devFreeze,
  newProject,
  setMultiHoopOffset,
  type BackgroundImage,
  type DesignObject,
  type Generator,
  type Hoop,
  type ManualHoop,
  type PaletteEntry,
  type Path,
  type Point,
  type PositionCompensation,
  type Project,
  type SymmetryAxis,
} from '../document/model';
import { applyObjectOrder, bringToFront, groupObjects, moveObjectsRelative, renameGroup, reorderObject, sendToBack, ungroupObjects } from '../document/objectOrder';
import { validatePositionCompensation, type RunningParams, type StitchParams } from '../document/params';
import { connectNodes, pathFollowUps, removalFollowUps, reverseSelection, setObjectPathStart, type NodeRef } from '../document/paths/pathEdits';
import { deepCopy, findObject, mapObjects, sameContent, withField, withGenerator } from '../document/projectRecords';
import { createRedwork, dissolveRedwork } from '../document/edits/redwork';
import { spreadObjects } from '../document/edits/spread';
import { stripGradient } from '../document/tracking';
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
} from '../document/edits/transforms';
import { copyRecord, pasteRecord } from './clipboard';
import { commitProject, pushCapped, type CommitOptions } from './commitProject';
import {
  activateTab,
  closeTabIn,
  freshSession,
  initialProjectState,
  isDirtySession,
  MAX_TABS,
  openTab,
  sessionOf,
  tabIdForPath,
  withSession,
  type ProjectState,
} from './projectState';
import { isDocumentReference } from './documentReference';
import { settingsStore } from './settings/settingsStore';
import type { Settings } from './settings/defaults';
import { randomUuid } from './util/uuid';

export interface ProjectStoreOptions {
  /** The settings new designs and new objects take their defaults from. */
  readonly settings?: () => Settings;
  /** How many stitch-file tabs are open (they count against the tab limit and keep the store open without project tabs). */
  readonly stitchTabCount?: () => number;
}

type Outcome = { project: Project; selection: readonly string[] } | { refused: string } | null;

export const DEFAULT_COMPENSATION: PositionCompensation = { enabled: false, modelVersion: 1, strengthPct: 1, rangeMm: 20, maxShiftMm: 1 };

export type ProjectStore = ReturnType<typeof createProjectStore>;

export function createProjectStore(options: ProjectStoreOptions = {}) {
  const settings = options.settings ?? (() => settingsStore().current());
  const stitchTabs = options.stitchTabCount ?? (() => 0);
  const newDesign = () => newProject(settings());

  let state: ProjectState = initialProjectState(newDesign());
  const store = writable(state);

  /** Replaces the state and notifies, unless the action found nothing to do. */
  const set = (next: ProjectState) => {
    if (next === state) return;
    state = next;
    store.set(state);
  };
  const commit = (next: Project | null, opts: CommitOptions = {}) => {
    if (next) set(commitProject(state, next, opts));
  };
  const refuse = (key: string) => set({ ...state, symmetryError: key });
  /** Applies an operation's outcome: a refusal key, nothing, or a project with its selection. */
  const apply = (outcome: Outcome): boolean => {
    if (!outcome) return false;
    if ('refused' in outcome) {
      refuse(outcome.refused);
      return false;
    }
    const before = state;
    commit(outcome.project, { selection: outcome.selection });
    return state !== before && state.project !== before.project;
  };
  /** Runs a symmetry rule; its refusal sets `symmetryError` and changes nothing else. */
  const guarded = (work: () => void) => {
    try {
      work();
    } catch (error) {
      const key = symmetryErrorKey(error);
      if (!key) throw error;
      refuse(key);
    }
  };

  const project = () => state.project;
  const editable = () => {
    const ids = new Set(state.selection);
    return state.project.objects.filter((o) => ids.has(o.id) && !o.locked);
  };
  const running = () => settings().running as unknown as RunningParams;

  const updateFields = (list: readonly { id: string; partial: Partial<DesignObject> }[], guardStitchFonts: boolean) => {
    const partials = new Map<string, Partial<DesignObject>>();
    for (const { id, partial } of list) partials.set(id, { ...partials.get(id), ...partial });
    commit(
      mapObjects(project(), (o) => {
        const partial = partials.get(o.id);
        if (!partial) return o;
        if (guardStitchFonts && o.stitchSource && ('path' in partial || 'params' in partial || 'stitchSource' in partial)) return o;
        const keys = Object.keys(partial) as (keyof DesignObject)[];
        return keys.every((k) => o[k] === partial[k]) ? o : ({ ...o, ...partial, id: o.id } as DesignObject);
      }),
    );
  };

  const updateParamsOf = (list: readonly { id: string; params: StitchParams }[]) => {
    const byId = new Map(list.map((u) => [u.id, u.params]));
    commit(mapObjects(project(), (o) => (byId.has(o.id) && !o.stitchSource ? { ...o, params: deepCopy(byId.get(o.id)!) } : o)));
  };

  /** Whether a selected object shares a symmetry link with an unselected one. */
  const splitsSymmetry = () => {
    const selected = new Set(state.selection);
    const links = new Set(state.project.objects.filter((o) => selected.has(o.id) && o.symmetry).map((o) => o.symmetry!.linkId));
    return state.project.objects.some((o) => o.symmetry && links.has(o.symmetry.linkId) && !selected.has(o.id));
  };

  const removeIds = (ids: readonly string[]) => {
    const removed = new Set(ids.filter((id) => findObject(project(), id)));
    if (removed.size === 0) return;
    const partnersOf = new Set(
      project()
        .objects.filter((o) => removed.has(o.id) && o.params.mode === 'fill' && o.params.gradient?.part === 2 && o.genId && !removed.has(o.genId))
        .map((o) => o.genId!),
    );
    let next: Project = {
      ...project(),
      objects: project()
        .objects.filter((o) => !removed.has(o.id))
        .map((o) => (partnersOf.has(o.id) ? stripGradient(o) : o)),
    };
    next = removalFollowUps(next, removed);
    commit(next, { selection: state.selection.filter((id) => !removed.has(id)) });
  };

  const actions = {
    subscribe: store.subscribe,
    /** The current state (for code outside components). */
    get: () => state,

    // Symmetry.
    addSymmetryAxis(name: string) {
      if (Object.keys(project().symmetryAxes ?? {}).length > 0) return refuse('symmetry.singleAxis');
      const id = randomUuid();
      const axis: SymmetryAxis = { id, name, center: { x: 0, y: 0 }, angleDeg: 90, count: 1, visible: true, locked: false };
      commit({ ...project(), symmetryAxes: { ...project().symmetryAxes, [id]: axis } }, { selection: [] });
    },
    editSymmetryAxis(axisId: string, partial: Partial<SymmetryAxis>) {
      guarded(() => commit(derivedRules().updateSymmetryAxis(project(), axisId, partial)));
    },
    deleteSymmetryAxis(axisId: string) {
      const axis = project().symmetryAxes?.[axisId];
      if (!axis || axis.locked) return;
      guarded(() => commit(derivedRules().removeSymmetryAxis(project(), axisId)));
    },
    linkSymmetry(axisId: string, ids: readonly string[]) {
      guarded(() => commit(derivedRules().createSymmetryCopies(project(), axisId, ids)));
    },
    unlinkSymmetry(linkIds: readonly string[]) {
      if (!linkIds.some((id) => project().symmetryLinks?.[id])) return;
      guarded(() => commit(derivedRules().dissolveSymmetryLinks(project(), linkIds)));
    },
    retainSymmetrySelection() {
      guarded(() => {
        const next = derivedRules().dissolveSymmetryForSelection(project(), state.selection);
        const kept = new Set(next.objects.map((o) => o.id));
        commit(removalFollowUps(next, new Set(project().objects.filter((o) => !kept.has(o.id)).map((o) => o.id))));
      });
    },
    editJoinedSource(linkId: string, path: Path, variant?: number) {
      guarded(() => {
        const next = derivedRules().replaceJoinedSource(project(), linkId, path);
        const selection =
          variant === undefined
            ? undefined
            : next.objects.filter((o) => o.symmetry?.linkId === linkId && (o.symmetry.variants ?? [o.symmetry.variant]).includes(variant)).map((o) => o.id);
        commit(next, selection ? { selection } : {});
      });
    },

    // Clipboard and duplication.
    copySelection() {
      const record = copyRecord(project(), state.selection);
      if (record) set({ ...state, clipboard: record });
    },
    cutSelection() {
      if (state.selection.length === 0) return;
      if (splitsSymmetry()) return refuse('symmetry.dissolveFirst');
      actions.copySelection();
      removeIds(state.selection);
    },
    pasteClipboard() {
      guarded(() => apply(pasteRecord(project(), state.clipboard)));
    },
    duplicateSelection() {
      guarded(() => apply(duplicateSelection(project(), state.selection)));
    },
    duplicateSelectionAt(dx: number, dy: number) {
      guarded(() => apply(duplicateSelection(project(), state.selection, dx, dy)));
    },
    duplicateSelectionGrid(options: { count: number; spacingMm: number }) {
      guarded(() => apply(duplicateSelectionGrid(project(), state.selection, options)));
    },
    duplicateSelectionLinear(options: LinearOptions, quarterTurns = 0) {
      guarded(() => apply(duplicateSelectionLinear(project(), state.selection, options, quarterTurns)));
    },
    copyStyle() {
      const first = findObject(project(), state.selection[0] ?? '');
      if (first) set({ ...state, styleClipboard: { params: deepCopy(first.params), colorId: first.colorId } });
    },
    pasteStyle() {
      const style = state.styleClipboard;
      if (!style) return;
      const ids = new Set(editable().map((o) => o.id));
      commit(mapObjects(project(), (o) => (ids.has(o.id) ? { ...o, colorId: style.colorId, params: deepCopy(style.params) } : o)));
    },

    // Objects.
    addObjects(objects: readonly DesignObject[], axisId?: string, sector?: unknown) {
      if (objects.length === 0) return;
      const added = objects.map(deepCopy);
      const ids = added.map((o) => o.id);
      guarded(() => {
        let next: Project = { ...project(), objects: [...project().objects, ...added] };
        if (axisId !== undefined) {
          const rules = derivedRules();
          next = sector === undefined ? rules.createSymmetryCopies(next, axisId, ids) : rules.createJoinedSymmetry(next, axisId, ids, sector);
        }
        commit(next, { selection: ids });
      });
    },
    removeObjects: (ids: readonly string[]) => guarded(() => removeIds(ids)),
    updateObject: (id: string, partial: Partial<DesignObject>) => guarded(() => updateFields([{ id, partial }], false)),
    updateObjectsMany: (list: readonly { id: string; partial: Partial<DesignObject> }[]) => guarded(() => updateFields(list, true)),
    updateParams: (id: string, params: StitchParams) => guarded(() => updateParamsOf([{ id, params }])),
    updateParamsMany: (list: readonly { id: string; params: StitchParams }[]) => guarded(() => updateParamsOf(list)),
    setObjectPath(id: string, path: Path, paramsPatch?: Partial<StitchParams>) {
      const o = findObject(project(), id);
      if (!o || o.stitchSource) return;
      guarded(() => {
        let next: DesignObject = { ...withField(o, 'genId', undefined), path: deepCopy(path), params: { ...o.params, ...paramsPatch } as StitchParams };
        if (o.params.mode === 'ith' || o.paramsByMode?.ith) next = derivedRules().carryIthParams(o, next);
        const replaced = mapObjects(project(), (x) => (x.id === id ? next : x));
        commit(pathFollowUps(replaced, new Set([id]), { dropDerived: true, rederive: true }));
      });
    },
    applyObjectEdits: (edits: ObjectEditSet) => guarded(() => apply(applyObjectEdits(project(), edits))),
    connectNodes(a: NodeRef, b: NodeRef): boolean {
      let joined = false;
      guarded(() => {
        joined = apply(connectNodes(project(), state.selection, a, b));
      });
      return joined;
    },
    createRedwork(ids: readonly string[], options: { name: string; gapMm: number; stitchLenMm: number }): boolean {
      let made = false;
      guarded(() => {
        made = apply(createRedwork(project(), ids, options));
      });
      return made;
    },
    dissolveRedwork: (ids: readonly string[], baseName: string) => guarded(() => apply(dissolveRedwork(project(), ids, baseName))),
    placeBastingFrame: (name: string) => guarded(() => apply(placeBastingFrame(project(), name, running()))),

    // Generators.
    addShape(generator: Generator, axisId?: string, sector?: unknown) {
      const id = randomUuid();
      const object = derivedRules().shapeGeneratorObject(id, generator, [])?.[0];
      if (!object) return;
      guarded(() => {
        let next = withGenerator({ ...project(), objects: [...project().objects, object] }, id, generator);
        if (axisId !== undefined) {
          const rules = derivedRules();
          next = sector === undefined ? rules.createSymmetryCopies(next, axisId, [object.id]) : rules.createJoinedSymmetry(next, axisId, [object.id], sector);
        }
        commit(next, { selection: [object.id] });
      });
    },
    createTextGenerator(generator: Generator) {
      const id = randomUuid();
      const objects = derivedRules().buildTextObjects(id, generator, [], null, true);
      if (!objects || objects.length === 0) return;
      guarded(() => commit(withGenerator({ ...project(), objects: [...project().objects, ...objects] }, id, generator), { selection: objects.map((o) => o.id) }));
    },
    createStitchTextGenerator(generator: Generator, overrides: Readonly<Record<string, string>> = {}) {
      const rules = derivedRules();
      const id = randomUuid();
      const colored = applyStitchTextPalette(project(), generator, overrides);
      let gen = colored.generator;
      if (isMulticolorFont(gen)) gen = { ...gen, colorOrder: 'safe' } as Generator;
      gen = withUsedGlyphs(gen);
      const objects = rules.layoutStitchText(id, gen, [], null);
      if (!objects || objects.length === 0) return;
      guarded(() => commit(withGenerator({ ...colored.project, objects: [...colored.project.objects, ...objects] }, id, gen), { selection: objects.map((o) => o.id) }));
    },
    editGenerator(genId: string, partial: Readonly<Record<string, unknown>>, overrides?: Readonly<Record<string, string>>) {
      guarded(() => {
        const edited = editGenerator(project(), genId, partial, overrides);
        if (edited) commit(edited.project, edited.selection ? { selection: edited.selection } : {});
      });
    },
    createRadialPattern: (ids: readonly string[], pivot: Point) => guarded(() => apply(createRadialPattern(project(), ids, pivot))),
    createPatternGenerator: (ids: readonly string[], pathId: string, quarterTurns: number) =>
      guarded(() => apply(createPatternGenerator(project(), ids, pathId, quarterTurns))),
    dissolveGenerator: (genId: string) => guarded(() => commit(dissolveGenerator(project(), genId))),
    deleteGenerator(genId: string) {
      guarded(() => {
        const done = deleteGenerator(project(), genId);
        if (done) commit(done.project, { selection: done.kept });
      });
    },

    // Transforms and arrangement.
    translateSelection: (dx: number, dy: number) => guarded(() => commit(translateSelection(project(), state.selection, dx, dy))),
    centerSelection: () => guarded(() => commit(centerSelection(project(), state.selection))),
    alignSelection: (mode: AlignMode) => guarded(() => commit(alignSelection(project(), state.selection, mode))),
    distributeSelection: (axis: 'h' | 'v', mode: 'center' | 'gaps' = 'center') =>
      guarded(() => commit(distributeSelection(project(), state.selection, axis, mode))),
    spreadObjects: (percent: number) => guarded(() => commit(spreadObjects(project(), state.selection, percent))),
    scaleSelection: (sx: number, sy: number, origin: Point) => guarded(() => commit(scaleSelection(project(), state.selection, sx, sy, origin))),
    rotateSelection: (degrees: number, pivot: Point) => guarded(() => commit(rotateSelection(project(), state.selection, degrees, pivot))),
    mirrorSelection: (axis: 'horizontal' | 'vertical') => guarded(() => commit(mirrorSelection(project(), state.selection, axis))),
    scaleAll: (factor: number) => guarded(() => commit(scaleAll(project(), factor))),
    reverseSelection: () => guarded(() => commit(reverseSelection(project(), state.selection))),
    releaseStartLock() {
      const ids = new Set(state.selection);
      commit(mapObjects(project(), (o) => (ids.has(o.id) ? withField(o, 'startLocked', undefined) : o)));
    },
    setObjectPathStart: (id: string, sub: number, idx: number) => guarded(() => commit(setObjectPathStart(project(), id, sub, idx))),
    setCoverGaps(id: string, gaps: readonly { sub: number; from: number; to: number }[]) {
      const o = findObject(project(), id);
      if (o?.params.mode !== 'applique') return;
      commit(mapObjects(project(), (x) => (x.id === id ? { ...x, params: { ...o.params, coverGaps: deepCopy(gaps) } as StitchParams } : x)));
    },
    bindFillGuide: (fillId: string, guideId: string) => guarded(() => commit(bindFillGuide(project(), fillId, guideId))),
    unbindFillGuide: (fillId: string) => guarded(() => commit(unbindFillGuide(project(), fillId))),
    addFillGuideCurve(fillId: string, guide: DesignObject) {
      guarded(() => {
        const next = addFillGuideCurve(project(), fillId, guide);
        if (next !== project()) commit(next, { selection: [fillId] });
      });
    },
    reorderObject: (id: string, index: number) => commit(reorderObject(project(), id, index)),
    applyObjectOrder: (ids: readonly string[]) => commit(applyObjectOrder(project(), ids)),
    moveObjectRelative: (id: string, beforeId: string | null, groupId?: string) => commit(moveObjectsRelative(project(), [id], beforeId, groupId)),
    moveObjectsRelative: (ids: readonly string[], beforeId: string | null, groupId?: string) => commit(moveObjectsRelative(project(), ids, beforeId, groupId)),
    bringToFront: () => commit(bringToFront(project(), state.selection)),
    sendToBack: () => commit(sendToBack(project(), state.selection)),
    groupSelection: () => commit(groupObjects(project(), state.selection)),
    ungroupSelection: () => commit(ungroupObjects(project(), state.selection)),
    renameGroup: (groupId: string, name: string) => commit(renameGroup(project(), groupId, name)),

    // Selection and tool: no commit, no undo step.
    setSelection(ids: readonly string[]) {
      const exists = new Set(project().objects.map((o) => o.id));
      const selection = [...new Set(ids)].filter((id) => exists.has(id));
      if (!state.imageSelected && sameContent(selection, state.selection)) return;
      set({ ...state, selection, imageSelected: false });
    },
    selectAll: () => actions.setSelection(project().objects.map((o) => o.id)),
    invertSelection() {
      const selected = new Set(state.selection);
      actions.setSelection(project().objects.filter((o) => !selected.has(o.id)).map((o) => o.id));
    },
    selectSameColor() {
      if (state.selection.length === 0) return;
      const selected = new Set(state.selection);
      const colors = new Set(project().objects.filter((o) => selected.has(o.id)).map((o) => o.colorId));
      actions.setSelection(project().objects.filter((o) => colors.has(o.colorId)).map((o) => o.id));
    },
    selectImage() {
      if (project().image && !state.imageSelected) set({ ...state, imageSelected: true, selection: [] });
    },
    setTool(tool: string) {
      if (tool !== state.activeTool) set({ ...state, activeTool: tool });
    },

    // Design settings, image and palette.
    setHoop(hoop: Hoop) {
      const h = project().hoop;
      if (h.name === hoop.name && h.widthMm === hoop.widthMm && h.heightMm === hoop.heightMm) return;
      commit({ ...project(), hoop: { ...hoop } });
    },
    addManualHoop: (frame: ManualHoop) => commit({ ...project(), manualHoops: [...(project().manualHoops ?? []), { ...frame }] }),
    updateManualHoop(index: number, frame: ManualHoop) {
      const list = project().manualHoops ?? [];
      const old = list[index];
      if (!old || (old.x === frame.x && old.y === frame.y && old.w === frame.w && old.h === frame.h)) return;
      commit({ ...project(), manualHoops: list.map((f, i) => (i === index ? { ...frame } : f)) });
    },
    removeManualHoop(index: number) {
      const list = project().manualHoops ?? [];
      if (!list[index]) return;
      const rest = list.filter((_, i) => i !== index);
      commit(withField(project(), 'manualHoops', rest.length > 0 ? rest : undefined));
    },
    setManualHoops: (frames: readonly ManualHoop[]) => commit(withField(project(), 'manualHoops', frames.length > 0 ? frames.map((f) => ({ ...f })) : undefined)),
    setMultiHoopMode: (mode: 'grid' | 'manual') => commit(withField(project(), 'multiHoopMode', mode === 'manual' ? 'manual' : undefined)),
    setMultiHoopOffset: (offset: Point) => commit(setMultiHoopOffset(project(), offset)),
    /** Throws "position.error.settings" for invalid settings; the state stays as it was. */
    setPositionCompensation(partial: Partial<PositionCompensation>) {
      const current = project().positionCompensation ?? DEFAULT_COMPENSATION;
      const merged = validatePositionCompensation({ ...current, ...partial });
      if (sameContent(merged, project().positionCompensation)) return;
      commit({ ...project(), positionCompensation: merged });
    },
    setBundlePatches(on: boolean) {
      if (!on) return commit(withField(project(), 'bundlePatches', undefined));
      let next = withField(project(), 'bundlePatches', true);
      const patches = next.objects.filter((o) => o.visible && !o.registration && o.params.mode === 'applique' && o.params.isPatch);
      if (patches.length >= 2) next = bringToFrontOfList(next, patches);
      commit(next);
    },
    setPatchTackStops: (mode: 'each' | 'once') => commit(withField(project(), 'patchTackStops', mode === 'once' ? 'once' : undefined)),
    setImage(image: BackgroundImage | null) {
      if (image === project().image) return;
      const next = commitProject(state, { ...project(), image });
      set(image === null && next.project !== state.project ? { ...next, imageSelected: false } : next);
    },
    updateImage(partial: Partial<BackgroundImage>) {
      const image = project().image;
      if (!image || (Object.keys(partial) as (keyof BackgroundImage)[]).every((k) => image[k] === partial[k])) return;
      commit({ ...project(), image: { ...image, ...partial } });
    },
    centerImage() {
      const image = project().image;
      if (image) commit({ ...project(), image: centerImage(image) });
    },
    setDesignName(name: string) {
      if (name !== project().designName) commit({ ...project(), designName: name });
    },
    /** Errors of the palette check reach the caller; the state stays as it was. */
    applyThreadPalette: (palette: readonly unknown[], replacements: Readonly<Record<string, string>> = {}) =>
      commit(replacePalette(project(), palette, replacements)),
    addColor(entry: PaletteEntry, objectIds: readonly string[] = []) {
      if (project().palette.some((e) => e.id === entry.id)) return;
      const ids = new Set(objectIds);
      const next = { ...project(), palette: [...project().palette, { ...entry }] };
      commit(mapObjects(next, (o) => (ids.has(o.id) ? { ...o, colorId: entry.id } : o)));
    },
    updateColor(colorId: string, partial: Partial<PaletteEntry>) {
      const palette = project().palette;
      const entry = palette.find((e) => e.id === colorId);
      if (!entry || (Object.keys(partial) as (keyof PaletteEntry)[]).every((k) => k === 'id' || entry[k] === partial[k])) return;
      commit({ ...project(), palette: palette.map((e) => (e.id === colorId ? { ...e, ...partial, id: colorId } : e)) });
    },
    removeColor(colorId: string) {
      const palette = project().palette;
      const entry = palette.find((e) => e.id === colorId);
      if (!entry || entry.locked || palette.length <= 1) return;
      try {
        commit(replacePalette(project(), palette.filter((e) => e.id !== colorId)));
      } catch {
        // A colour still in use is simply not removed.
      }
    },
    applyImageImport(traced: TracedResult, placement: Placement, importOptions: ImageImportOptions = {}) {
      const s = settings();
      const defaults = { fill: s.fill as unknown as StitchParams, running: running() };
      guarded(() => apply(applyImageImport(project(), traced, placement, defaults, importOptions)));
    },
    importObjects: (objects: readonly DesignObject[], colors: readonly PaletteEntry[], quarterTurns = 0) =>
      guarded(() => apply(importObjects(project(), objects, colors, quarterTurns))),

    // Documents and tabs.
    loadProject(p: Project) {
      const loaded = devFreeze(derivedRules().normalizeIth(deepCopy(p)));
      const next = commitProject(state, loaded, { selection: [], rememberColors: false, trackRotations: false });
      if (next.project === state.project) return;
      set({ ...next, savedRef: next.project, imageSelected: false, fitRequest: next.fitRequest + 1 });
    },
    markSaved() {
      if (state.savedRef !== state.project) set({ ...state, savedRef: state.project });
    },
    completeSave(tabId: string, saved: Project, final: Project, path: string) {
      const session = sessionOf(state, tabId);
      if (!session) return;
      let next = { ...session, filePath: path };
      if (session.project === saved) {
        const renamed = final.designName !== saved.designName;
        next = { ...next, project: final, savedRef: final, ...(renamed && { past: pushCapped(session.past, saved), future: [] }) };
      } else next = { ...next, savedRef: final };
      set(withSession(state, tabId, next));
    },
    setFilePath(path: string | null) {
      if (state.activeTabId !== '' && path !== state.filePath) set({ ...state, filePath: path });
    },
    newTab: () => set(openTab(state, freshSession(devFreeze(newDesign())))),
    openProjectInNewTab(p: Project, path: string | null = null, tabId: string = randomUuid()) {
      if (state.tabs.includes(tabId)) return;
      const opened = openTab(state, freshSession(devFreeze(deepCopy(p)), path), tabId);
      set({ ...opened, fitRequest: opened.fitRequest + 1 });
    },
    switchTab: (tabId: string) => set(activateTab(state, tabId)),
    closeTab: (tabId: string) => set(closeTabIn(state, tabId, stitchTabs() > 0)),
    /**
     * Used when a file was deleted: a clean tab showing it closes (or, as the
     * only tab, starts over with a new design); a dirty tab keeps its edits
     * and only forgets the path.
     */
    closeTabForPath(path: string) {
      const tabId = tabIdForPath(state, path);
      if (!tabId) return;
      const session = sessionOf(state, tabId)!;
      if (isDirtySession(session)) return set(withSession(state, tabId, { ...session, filePath: null }));
      if (state.tabs.length === 1 && stitchTabs() === 0) return set(withSession(state, tabId, freshSession(devFreeze(newDesign()))));
      set(closeTabIn(state, tabId, stitchTabs() > 0));
    },
    reorderTab(tabId: string, beforeId: string | null) {
      const tabs = state.tabs;
      if (!tabs.includes(tabId) || tabId === beforeId || (beforeId !== null && !tabs.includes(beforeId))) return;
      const rest = tabs.filter((t) => t !== tabId);
      const at = beforeId === null ? rest.length : rest.indexOf(beforeId);
      const next = [...rest.slice(0, at), tabId, ...rest.slice(at)];
      if (!next.every((t, i) => t === tabs[i])) set({ ...state, tabs: next });
    },
    restoreSession(entries: readonly { id: string; project: Project; filePath: string | null }[], activeId?: string) {
      const fresh = entries.filter((e) => !state.tabs.includes(e.id));
      if (fresh.length === 0) return;
      const pristine =
        state.tabs.length === 1 &&
        state.activeTabId === state.tabs[0] &&
        Object.keys(state.sessions).length === 0 &&
        state.project.objects.length === 0 &&
        !state.project.image &&
        state.past.length === 0;
      let next: ProjectState = pristine ? { ...state, tabs: [], activeTabId: '', sessions: {} } : state;
      for (const e of fresh) {
        const path = e.filePath && isDocumentReference(e.filePath) ? e.filePath : null;
        next = openTab(next, freshSession(devFreeze(deepCopy(e.project)), path), e.id);
      }
      const target = activeId !== undefined && fresh.some((e) => e.id === activeId) ? activeId : fresh[0]!.id;
      set(activateTab(next, target));
    },
    undo() {
      const last = state.past.at(-1);
      if (!last) return;
      const exists = new Set(last.objects.map((o) => o.id));
      set({ ...state, project: last, past: state.past.slice(0, -1), future: [...state.future, state.project], selection: state.selection.filter((id) => exists.has(id)) });
    },
    redo() {
      const next = state.future.at(-1);
      if (!next) return;
      const exists = new Set(next.objects.map((o) => o.id));
      set({ ...state, project: next, future: state.future.slice(0, -1), past: pushCapped(state.past, state.project), selection: state.selection.filter((id) => exists.has(id)) });
    },

    // Queries.
    isDirty: () => state.activeTabId !== '' && isDirtySession(state),
    anyDirty: () => actions.isDirty() || Object.values(state.sessions).some(isDirtySession),
    tabInfo: () =>
      state.tabs.map((id) => {
        const s = sessionOf(state, id)!;
        return { id, name: s.project.designName, dirty: isDirtySession(s) };
      }),
    tabIdForPath: (path: string) => tabIdForPath(state, path),
    canUndo: () => state.past.length > 0,
    canRedo: () => state.future.length > 0,
    /** Whether opening another tab of either kind would pass the limit. */
    tabLimitReached: () => state.tabs.length + stitchTabs() >= MAX_TABS,
  };
  return actions;
}

let instance: ProjectStore | null = null;

/** The page's project store, created on first use with the page's settings. */
export function projectStore(): ProjectStore {
  instance ??= createProjectStore();
  return instance;
}

/** The objects moved to the front of the list (stitched first), in their order. */
function bringToFrontOfList(project: Project, first: readonly DesignObject[]): Project {
  const set = new Set(first);
  return { ...project, objects: [...first, ...project.objects.filter((o) => !set.has(o))] };
}

/** The ids a click selects: the object alone with `single`, else its whole group (when it has more than one visible member). */
export function clickSelection(state: Pick<ProjectState, 'project'>, id: string, single: boolean): string[] {
  const o = findObject(state.project, id);
  if (!o) return [];
  if (single || !o.groupId) return [id];
  const group = state.project.objects.filter((x) => x.groupId === o.groupId);
  return group.filter((x) => x.visible).length <= 1 ? [id] : group.map((x) => x.id);
}

/** Every object listed or sharing a group with a listed object, in list order. */
export function expandToGroups(state: Pick<ProjectState, 'project'>, ids: readonly string[]): string[] {
  const listed = new Set(ids);
  const groups = new Set(state.project.objects.filter((o) => listed.has(o.id) && o.groupId).map((o) => o.groupId!));
  return state.project.objects.filter((o) => listed.has(o.id) || (o.groupId !== undefined && groups.has(o.groupId))).map((o) => o.id);
}

export type { ProjectState } from './projectState';
