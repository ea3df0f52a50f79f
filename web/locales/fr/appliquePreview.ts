// French texts: the preview of an appliqué contour.
export default {
  'applique.contourPreviewHint': 'L’aperçu montre le contour qui sera créé.',
  'applique.contourPreviewPending': 'Calcul de l’aperçu…',
  'applique.contourPreviewFailed': 'L’aperçu n’a pas pu être calculé.',
  'applique.contourDistanceSlider': 'Distance au contour',
  'applique.contourSmoothSlider': 'Lissage',
} satisfies Record<string, string>;
