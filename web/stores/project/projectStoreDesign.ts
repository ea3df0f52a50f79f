// The project store's design-wide actions: hoops, multi-hoop layout,
// position compensation, patches, the background image, the design name and
// the palette.
import { replacePalette } from '../../document/colors';
import { applyImageImport, importObjects, type ImageImportOptions, type Placement, type TracedResult } from '../../document/files/imports';
import { centerImage, setMultiHoopOffset } from '../../document/hoopFit';
import type { BackgroundImage, DesignObject, Hoop, ManualHoop, PaletteEntry, Point, PositionCompensation, Project } from '../../document/model';
import { validatePositionCompensation } from '../../document/params';
import type { StitchParams } from '../../document/model/params';
import { mapObjects, sameContent, withField } from '../../document/projectRecords';
import { applyTransform } from '../../document/edits/transforms';
import { commitProject } from './commitProject';
import type { StoreCore } from './projectStoreCore';

export const DEFAULT_COMPENSATION: PositionCompensation = { enabled: false, modelVersion: 1, strengthPct: 1, rangeMm: 20, maxShiftMm: 1 };

/** The objects moved to the front of the list (stitched first), in their order. */
function bringToFrontOfList(project: Project, first: readonly DesignObject[]): Project {
  const set = new Set(first);
  return { ...project, objects: [...first, ...project.objects.filter((o) => !set.has(o))] };
}

export function designActions(core: StoreCore) {
  const actions = {
    setHoop(hoop: Hoop) {
      const h = core.project().hoop;
      if (h.name === hoop.name && h.widthMm === hoop.widthMm && h.heightMm === hoop.heightMm) return;
      core.commit({ ...core.project(), hoop: { ...hoop } });
    },
    addManualHoop: (frame: ManualHoop) => core.commit({ ...core.project(), manualHoops: [...(core.project().manualHoops ?? []), { ...frame }] }),
    updateManualHoop(index: number, frame: ManualHoop) {
      const list = core.project().manualHoops ?? [];
      const old = list[index];
      if (!old || (old.x === frame.x && old.y === frame.y && old.w === frame.w && old.h === frame.h)) return;
      core.commit({ ...core.project(), manualHoops: list.map((f, i) => (i === index ? { ...frame } : f)) });
    },
    removeManualHoop(index: number) {
      const list = core.project().manualHoops ?? [];
      if (!list[index]) return;
      const rest = list.filter((_, i) => i !== index);
      core.commit(withField(core.project(), 'manualHoops', rest.length > 0 ? rest : undefined));
    },
    setManualHoops: (frames: readonly ManualHoop[]) =>
      core.commit(withField(core.project(), 'manualHoops', frames.length > 0 ? frames.map((f) => ({ ...f })) : undefined)),
    setMultiHoopMode: (mode: 'grid' | 'manual') => core.commit(withField(core.project(), 'multiHoopMode', mode === 'manual' ? 'manual' : undefined)),
    setMultiHoopOffset: (offset: Point) => core.commit(setMultiHoopOffset(core.project(), offset)),
    /** Moves the grid to `offset`; the registration marks riding on its seams move by `shift` in the same step. */
    moveMultiHoopGrid(offset: Point, shift: Point, markIds: readonly string[]) {
      const project = core.project();
      const moved = markIds.length > 0 ? applyTransform(project, new Set(markIds), { kind: 'move', dx: shift.x, dy: shift.y }) : null;
      core.commit(setMultiHoopOffset(moved ?? project, offset));
    },
    /** Throws "position.error.settings" for invalid settings; the state stays as it was. */
    setPositionCompensation(partial: Partial<PositionCompensation>) {
      const current = core.project().positionCompensation ?? DEFAULT_COMPENSATION;
      const merged = validatePositionCompensation({ ...current, ...partial });
      if (sameContent(merged, core.project().positionCompensation)) return;
      core.commit({ ...core.project(), positionCompensation: merged });
    },
    setBundlePatches(on: boolean) {
      if (!on) return core.commit(withField(core.project(), 'bundlePatches', undefined));
      let next = withField(core.project(), 'bundlePatches', true);
      const patches = next.objects.filter((o) => o.visible && !o.registration && o.params.mode === 'applique' && o.params.isPatch);
      if (patches.length >= 2) next = bringToFrontOfList(next, patches);
      core.commit(next);
    },
    setPatchTackStops: (mode: 'each' | 'once') => core.commit(withField(core.project(), 'patchTackStops', mode === 'once' ? 'once' : undefined)),
    setImage(image: BackgroundImage | null) {
      if (image === core.project().image) return;
      const next = commitProject(core.state, { ...core.project(), image }, { limits: core.limits });
      core.set(image === null && next.project !== core.state.project ? { ...next, imageSelected: false } : next);
    },
    updateImage(partial: Partial<BackgroundImage>) {
      const image = core.project().image;
      if (!image || (Object.keys(partial) as (keyof BackgroundImage)[]).every((k) => image[k] === partial[k])) return;
      core.commit({ ...core.project(), image: { ...image, ...partial } });
    },
    centerImage() {
      const image = core.project().image;
      if (image) core.commit({ ...core.project(), image: centerImage(image) });
    },
    setDesignName(name: string) {
      if (name !== core.project().designName) core.commit({ ...core.project(), designName: name });
    },
    /** Errors of the palette check reach the caller; the state stays as it was. */
    applyThreadPalette: (palette: readonly unknown[], replacements: Readonly<Record<string, string>> = {}) =>
      core.commit(replacePalette(core.project(), palette, replacements)),
    addColor(entry: PaletteEntry, objectIds: readonly string[] = []) {
      if (core.project().palette.some((e) => e.id === entry.id)) return;
      const ids = new Set(objectIds);
      const next = { ...core.project(), palette: [...core.project().palette, { ...entry }] };
      core.commit(mapObjects(next, (o) => (ids.has(o.id) ? { ...o, colorId: entry.id } : o)));
    },
    updateColor(colorId: string, partial: Partial<PaletteEntry>) {
      const palette = core.project().palette;
      const entry = palette.find((e) => e.id === colorId);
      if (!entry || (Object.keys(partial) as (keyof PaletteEntry)[]).every((k) => k === 'id' || entry[k] === partial[k])) return;
      core.commit({ ...core.project(), palette: palette.map((e) => (e.id === colorId ? { ...e, ...partial, id: colorId } : e)) });
    },
    removeColor(colorId: string) {
      const palette = core.project().palette;
      const entry = palette.find((e) => e.id === colorId);
      if (!entry || entry.locked || palette.length <= 1) return;
      try {
        core.commit(
          replacePalette(
            core.project(),
            palette.filter((e) => e.id !== colorId),
          ),
        );
      } catch {
        // A colour still in use is simply not removed.
      }
    },
    applyImageImport(traced: TracedResult, placement: Placement, importOptions: ImageImportOptions = {}) {
      const s = core.settings();
      const defaults = { fill: s.fill as unknown as StitchParams, running: core.running() };
      core.guarded(() => core.apply(applyImageImport(core.project(), traced, placement, defaults, importOptions)));
    },
    importObjects: (objects: readonly DesignObject[], colors: readonly PaletteEntry[], quarterTurns = 0) =>
      core.guarded(() => core.apply(importObjects(core.project(), objects, colors, quarterTurns))),
  };
  return actions;
}
