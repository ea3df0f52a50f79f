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
