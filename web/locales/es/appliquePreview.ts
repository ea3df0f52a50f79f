// Spanish texts: the preview of an appliqué contour.
export default {
  'applique.contourPreviewHint': 'La vista previa muestra el contorno que se va a crear.',
  'applique.contourPreviewPending': 'Calculando la vista previa…',
  'applique.contourPreviewFailed': 'No se pudo calcular la vista previa.',
  'applique.contourDistanceSlider': 'Distancia al contorno',
  'applique.contourSmoothSlider': 'Suavizado',
} satisfies Record<string, string>;
