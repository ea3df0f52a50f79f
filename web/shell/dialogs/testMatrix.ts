// The test matrix: nine 15 mm squares, 2 mm apart, whose columns vary the
// stitch length and whose rows vary the row spacing (fill) or the pattern
// size (quilt), each named after its values.
//
//   testMatrixObjects({ mode: 'fill', pattern: 'standard', lengths: [2, 3, 4], rows: [0.2, 0.3, 0.4] }, ...)
import type { DesignObject, PaletteEntry } from '../../document/model';
import type { StitchParams } from '../../document/model/params';

export interface MatrixChoice {
  readonly mode: 'fill' | 'quilt';
  readonly pattern: string;
  readonly style?: 'plain' | 'bean' | 'double';
  readonly lengths: readonly number[];
  readonly rows: readonly number[];
}

const SIZE = 15;
const PITCH = 17;

/** Quilt lengths run to 5 mm: switching to quilt lowers longer ones. */
export const quiltLengths = (lengths: readonly number[]) => lengths.map((l) => Math.min(l, 5));

export interface MatrixRange {
  readonly min: number;
  readonly max: number;
  readonly step: number;
  readonly digits: number;
}

/** What each mode's columns (stitch lengths) and rows (row spacings, pattern sizes) may hold, in mm. */
export const MATRIX_RANGES: Readonly<Record<'fill' | 'quilt', { lengths: MatrixRange; rows: MatrixRange }>> = {
  fill: { lengths: { min: 1, max: 7, step: 0.5, digits: 1 }, rows: { min: 0.15, max: 1, step: 0.05, digits: 2 } },
  quilt: { lengths: { min: 1, max: 5, step: 0.5, digits: 1 }, rows: { min: 1, max: 100, step: 0.5, digits: 1 } },
};

const corner = (x: number, y: number) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });

export function testMatrixObjects(
  choice: MatrixChoice,
  palette: readonly PaletteEntry[],
  names: { pattern: string; number: (n: number, decimals?: number) => string },
  id: () => string,
): DesignObject[] {
  const objects: DesignObject[] = [];
  choice.rows.forEach((row, i) =>
    choice.lengths.forEach((length, j) => {
      const cx = (j - 1) * PITCH;
      const cy = (i - 1) * PITCH;
      const h = SIZE / 2;
      const params = (choice.mode === 'fill'
        ? { mode: 'fill', pattern: choice.pattern, angleDeg: 45, spacingMm: row, maxStitchLenMm: length, underlay: 'zigzag', pullCompMm: 0.2 }
        : {
            mode: 'quilt',
            pattern: choice.pattern,
            sizeMm: row,
            angleDeg: 0,
            stitchLenMm: length,
            style: choice.style ?? 'plain',
            frame: true,
          }) as unknown as StitchParams;
      objects.push({
        id: id(),
        name: `${names.pattern} ${names.number(length)} / ${names.number(row, 2)}`,
        colorId: palette[0]?.id ?? '',
        visible: true,
        locked: false,
        params,
        path: { subpaths: [{ closed: true, anchors: [corner(cx - h, cy - h), corner(cx + h, cy - h), corner(cx + h, cy + h), corner(cx - h, cy + h)] }] },
      } as DesignObject);
    }),
  );
  return objects;
}
