// File stems of an in-the-hoop package: one per frame,
// "<design>_ITH<NN>_<part>", the caller adding "." and the extension.
//
//   ithPackageStems(packet, 'Bag')  // ['Bag_ITH01_Front', 'Bag_ITH02_Assembly']

export interface IthFrame {
  index: number;
  rootId?: string | null;
  project: { objects: readonly { id: string; name: string }[] };
}

export interface IthPacket {
  frames: readonly IthFrame[];
}

const MAX_STEM_PART = 70;

/** A name made safe for one file-name component; "ITH" when nothing is left. */
export function cleanStemPart(name: string): string {
  // eslint-disable-next-line no-control-regex
  const replaced = name.replace(/[<>:"/\\|?*\u0000-\u001f]/g, '_').replace(/[. ]+$/, '');
  const cut = Array.from(replaced).slice(0, MAX_STEM_PART).join('');
  return cut === '' ? 'ITH' : cut;
}

export function ithPackageStems(packet: IthPacket, designName: string): string[] {
  const design = cleanStemPart(designName);
  return packet.frames.map((frame) => {
    const root = frame.rootId ? frame.project.objects.find((o) => o.id === frame.rootId) : undefined;
    const part = root ? cleanStemPart(root.name) : 'Assembly';
    return `${design}_ITH${String(frame.index).padStart(2, '0')}_${part}`;
  });
}
