// What pasting the project clipboard into a stitch file adds: every object
// that sews (not mode "none", not a registration mark) as a live block in
// its own colour; a colour the clipboard lacks becomes grey "#808080"
// named "Faden".
//
//   store.addLiveObjects(pasteItems(clipboard.objects, clipboard.colors));
import type { DesignObject, PaletteEntry } from '../../document/model';
import type { LiveItem } from '../../stores/stitchFile/stitchFileLive';

const MISSING_COLOR: PaletteEntry = { id: '#808080', hex: '#808080', name: 'Faden' };

export function pasteItems(objects: readonly DesignObject[], colors: readonly PaletteEntry[]): LiveItem[] {
  return objects
    .filter((o) => o.params.mode !== 'none' && !o.registration)
    .map((object) => ({ object, color: colors.find((c) => c.id === object.colorId) ?? MISSING_COLOR }));
}
