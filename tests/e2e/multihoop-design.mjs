// The design the multi-hoop end-to-end tests share: 250 x 150 mm in a
// 200 x 200 mm hoop, so the grid lays two frames side by side (x -194..6 and
// -6..194, the seam at x 0). The band runs across the seam; each box fits one
// frame.
const corner = (x, y) => ({ p: { x, y }, hIn: null, hOut: null, smooth: false });
const rect = (x, y, w, h) => ({ subpaths: [{ closed: true, anchors: [corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)] }] });
const fill = { mode: 'fill', angleDeg: 45, spacingMm: 0.4, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none' };

export const bannerDesign = {
  designName: 'Banner',
  image: null,
  palette: [{ id: 'plum', hex: '#7a2a8c', name: 'Plum', locked: false }],
  hoop: { name: 'Test', widthMm: 200, heightMm: 200 },
  objects: [
    { id: 'left', name: 'Left', colorId: 'plum', visible: true, locked: false, params: fill, path: rect(-125, -75, 110, 150) },
    {
      id: 'band',
      name: 'Band',
      colorId: 'plum',
      visible: true,
      locked: false,
      params: { mode: 'running', stitchLenMm: 2.5 },
      path: { subpaths: [{ closed: false, anchors: [corner(-120, 60), corner(120, 60)] }] },
    },
    { id: 'right', name: 'Right', colorId: 'plum', visible: true, locked: false, params: fill, path: rect(15, -75, 110, 150) },
  ],
};
