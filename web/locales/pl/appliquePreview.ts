// Polish texts: the preview of an appliqué contour.
export default {
  'applique.contourPreviewHint': 'Podgląd pokazuje kontur, który zostanie utworzony.',
  'applique.contourPreviewPending': 'Obliczanie podglądu…',
  'applique.contourPreviewFailed': 'Nie udało się obliczyć podglądu.',
  'applique.contourDistanceSlider': 'Odległość od konturu',
  'applique.contourSmoothSlider': 'Wygładzanie',
} satisfies Record<string, string>;
