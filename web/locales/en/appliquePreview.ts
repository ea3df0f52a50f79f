// English texts: the preview of an appliqué contour.
export default {
  'applique.contourPreviewHint': 'The preview shows the contour that will be created.',
  'applique.contourPreviewPending': 'Calculating preview …',
  'applique.contourPreviewFailed': 'The preview could not be calculated.',
  'applique.contourDistanceSlider': 'Distance from the outline',
  'applique.contourSmoothSlider': 'Smoothing',
} satisfies Record<string, string>;
