// German texts: the preview of an appliqué contour.
export default {
  'applique.contourPreviewHint': 'Die Vorschau zeigt die Kontur, die erstellt wird.',
  'applique.contourPreviewPending': 'Vorschau wird berechnet …',
  'applique.contourPreviewFailed': 'Die Vorschau konnte nicht berechnet werden.',
  'applique.contourDistanceSlider': 'Abstand zur Kontur',
  'applique.contourSmoothSlider': 'Glättung',
} satisfies Record<string, string>;
