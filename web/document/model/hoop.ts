// Hoops: the frame a design is stitched in, by name and inner size, and the
// side the machine holds it by.

export type MountSide = 'left' | 'right' | 'both' | 'inner' | 'none';
export const MOUNT_SIDES: readonly MountSide[] = ['left', 'right', 'both', 'inner', 'none'];

export interface Hoop {
  readonly name: string;
  readonly widthMm: number;
  readonly heightMm: number;
  /** Absent means "left". */
  readonly mountSide?: MountSide;
}

/** Positive, finite width and height and a known mount side (or none). */
export function isValidHoop(hoop: Hoop): boolean {
  const positive = (v: number) => Number.isFinite(v) && v > 0;
  return positive(hoop.widthMm) && positive(hoop.heightMm) && (hoop.mountSide === undefined || MOUNT_SIDES.includes(hoop.mountSide));
}

export const hoopMountSide = (hoop: Hoop): MountSide => hoop.mountSide ?? 'left';
