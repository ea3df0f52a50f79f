// The bounding box of points as a worksheet's pictures and layouts gather them.

/** The extent of the points added so far; empty until the first. */
export class Extent {
  minX = Infinity;
  minY = Infinity;
  maxX = -Infinity;
  maxY = -Infinity;
  add(x: number, y: number) {
    this.minX = Math.min(this.minX, x);
    this.minY = Math.min(this.minY, y);
    this.maxX = Math.max(this.maxX, x);
    this.maxY = Math.max(this.maxY, y);
  }
  get empty() {
    return this.minX > this.maxX;
  }
}
