// Paths of the design model: anchors with optional Bézier handles, grouped
// into open or closed sub-paths, in millimetres on the design plane.
export interface Point {
  readonly x: number;
  readonly y: number;
}

/** An anchor with absolute handle positions; a null handle means a corner on that side. */
export interface Anchor {
  readonly p: Point;
  readonly hIn: Point | null;
  readonly hOut: Point | null;
  readonly smooth: boolean;
}

/** One anchor alone is a point marker: it holds no segment. */
export interface SubPath {
  readonly anchors: readonly Anchor[];
  readonly closed: boolean;
}

/** Closed sub-paths of one path form a region under the even-odd rule. */
export interface Path {
  readonly subpaths: readonly SubPath[];
}
