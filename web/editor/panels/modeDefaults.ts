// The fresh parameters of each stitch mode for an object, from the settings'
// defaults: satin without auto density and within 1..8 mm, in-the-hoop from
// the engine's template for the path, appliqué with the object's thread
// colour as its fabric colour.
import type { DesignObject, Project } from '../../document/model';
import type { StitchMode, StitchParams } from '../../document/model/params';
import {
  newAppliqueParams,
  newFillParams,
  newIthParams,
  newQuiltParams,
  newRunningParams,
  newSatinParams,
  settingsStore,
} from '../../stores/settings/settingsStore';

export function defaultsFor(project: Pick<Project, 'palette'>) {
  return (mode: StitchMode, object: DesignObject): StitchParams => {
    const s = settingsStore().current();
    switch (mode) {
      case 'fill':
        return newFillParams(s) as StitchParams;
      case 'satin':
        return newSatinParams(s) as StitchParams;
      case 'running':
        return newRunningParams(s) as StitchParams;
      case 'quilt':
        return newQuiltParams(s) as StitchParams;
      case 'ith':
        return newIthParams(object.path, s) as StitchParams;
      case 'applique': {
        const hex = project.palette.find((p) => p.id === object.colorId)?.hex;
        return { ...newAppliqueParams(s), ...(hex && { fabricHex: hex }) } as StitchParams;
      }
      case 'manual':
        return { mode: 'manual' };
      case 'none':
        return { mode: 'none' };
    }
  };
}
