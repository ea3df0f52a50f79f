// The small designs the end-to-end tests load through the canvas's test
// hook, built from straight-cornered paths: a rectangle, an open line, an
// object of either, the threads the tests name by their colour and a design
// around them.

/** An anchor without handles: the path turns sharply there. */
const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
/** A closed rectangle `w` x `h` mm from its top left corner at (x, y). */
export const rect = (x, y, w, h) => ({ subpaths: [{ closed: true, anchors: [corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)] }] });
/** An open path through the points `[x, y]`. */
export const line = (...points) => ({ subpaths: [{ closed: false, anchors: points.map(([x, y]) => corner(x, y)) }] });

/** The fill most tests stitch, without underlay so that the rows are the object's own; spread it to vary one parameter. */
export const fill = { mode: 'fill', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none' };
/** The same in the standard pattern and without pull compensation: the fill of the frame and recovery tests. */
export const standardFill = { ...fill, pattern: 'standard', pullCompMm: 0 };
export const running = { mode: 'running', stitchLenMm: 2.5 };
/** An appliqué covered in satin; spread it with its fabric and whether it is a patch. */
export const applique = {
  mode: 'applique',
  placementStitchLenMm: 2.5,
  tackStitchLenMm: 2.5,
  coverStitch: 'satin',
  coverWidthMm: 3,
  coverSpacingMm: 0.4,
  coverRunStitchLenMm: 2.5,
  coverRunBean: false,
};

/** A visible, unlocked object named `name`, whose id is its name in lower case; `more` adds to it or overrides (stopAfter, ...). */
export const object = (name, colorId, path, params, more = {}) => ({
  id: name.toLowerCase(),
  name,
  colorId,
  visible: true,
  locked: false,
  params,
  path,
  ...more,
});

/** An unlocked thread of a design's palette. */
export const thread = (id, hex, name) => ({ id, hex, name, locked: false });
export const plum = thread('plum', '#7a2a8c', 'Plum');
export const gold = thread('gold', '#e0a020', 'Gold');
export const teal = thread('teal', '#1f8a8a', 'Teal');
export const rose = thread('rose', '#c2185b', 'Rose');
export const leaf = thread('leaf', '#2e7d32', 'Leaf');
export const navy = thread('navy', '#1a237e', 'Navy');

/** A design without a backdrop picture: `objects` in the `palette`'s threads, in `hoop` ({ name, widthMm, heightMm }). */
export const designOf = (designName, hoop, palette, objects) => ({ designName, image: null, palette, hoop, objects });
