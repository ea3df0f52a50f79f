// Changing the stitch mode of design objects. The parameters an object had
// in its old mode are kept in `paramsByMode`, and the target mode's are taken
// back from there, so switching satin to fill and back restores the satin
// values; a mode never used before starts from the settings' defaults.
//
//   store.updateObjectsMany(modeChanges(objects, 'fill', defaultsFor));
import type { DesignObject } from '../../document/model';
import type { StitchMode, StitchParams } from '../../document/model/params';

export const MODES: readonly StitchMode[] = ['fill', 'satin', 'running', 'quilt', 'ith', 'applique', 'manual', 'none'];

/** The fresh params of a mode for an object (the settings' defaults). */
export type DefaultsFor = (mode: StitchMode, object: DesignObject) => StitchParams;

/** In-the-hoop needs closed sub-paths of at least 3 anchors each, unless the object already is one. */
export const ithAllowed = (o: Pick<DesignObject, 'path' | 'params'>) =>
  o.params.mode === 'ith' || (o.path.subpaths.length > 0 && o.path.subpaths.every((s) => s.closed && s.anchors.length >= 3));

/** The modes the selection's menu offers. */
export const offeredModes = (objects: readonly Pick<DesignObject, 'path' | 'params'>[]) => MODES.filter((m) => m !== 'ith' || objects.every(ithAllowed));

/** The record changes that put each object in `mode`; objects already in it are left out. */
export function modeChanges(
  objects: readonly DesignObject[],
  mode: StitchMode,
  defaultsFor: DefaultsFor,
  revalidateIth: (o: DesignObject, kept: StitchParams) => StitchParams,
): { id: string; partial: Partial<DesignObject> }[] {
  return objects
    .filter((o) => o.params.mode !== mode)
    .map((o) => {
      const kept = o.paramsByMode?.[mode];
      let params = kept ?? defaultsFor(mode, o);
      if (mode === 'ith' && kept) params = revalidateIth(o, kept);
      const { [mode]: _taken, ...others } = o.paramsByMode ?? {};
      return { id: o.id, partial: { params, paramsByMode: { ...others, [o.params.mode]: o.params } } };
    });
}

/** Foam needs a wide, dense column without underlay: turning it on moves width and spacing into its range. */
export function withFoam(params: StitchParams & { mode: 'satin' }, on: boolean): StitchParams {
  const { foam: _was, ...rest } = params;
  if (!on) return rest;
  return {
    ...rest,
    foam: true,
    widthMm: Math.min(7, Math.max(4, params.widthMm)),
    spacingMm: Math.min(0.15, params.spacingMm),
    underlay: 'none',
  };
}
