// English texts: the width profile of satin columns.
export default {
  'satinProfile.title': 'Width profile',
  'satinProfile.info': 'The satin column’s width follows the profile.',
  'satinProfile.hint': 'Drag the points to change the width along the line. Click the curve to add a point.',
  'satinProfile.position': 'Position',
  'satinProfile.remove': 'Remove point',
  'satinProfile.smooth': 'Smooth',
  'satinProfile.smoothHint': 'Evens out abrupt changes in the profile.',
  'satinProfile.point': 'Selected point',
  'satinProfile.narrowWarning': 'Below 1.5 mm width, satin stitches may sew unevenly.',
} satisfies Record<string, string>;
