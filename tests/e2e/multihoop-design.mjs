// The design the multi-hoop end-to-end tests share: 250 x 150 mm in a
// 200 x 200 mm hoop, so the grid lays two frames side by side (x -194..6 and
// -6..194, the seam at x 0). The band runs across the seam; each box fits one
// frame.
import { designOf, fill, line, object, plum, rect, running } from './designs.mjs';

export const bannerDesign = designOf(
  'Banner',
  { name: 'Test', widthMm: 200, heightMm: 200 },
  [plum],
  [
    object('Left', 'plum', rect(-125, -75, 110, 150), fill),
    object('Band', 'plum', line([-120, 60], [120, 60]), running),
    object('Right', 'plum', rect(15, -75, 110, 150), fill),
  ],
);
