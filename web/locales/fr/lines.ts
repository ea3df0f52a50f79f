// French texts: stitching modes of lines.
export default {
  'lines.stitching': 'Piqûre des lignes',
  'lines.single': 'Simple le long du contour',
  'lines.double': 'Double (redwork)',
  'lines.routingHint': 'Le redwork pique chaque ligne deux fois et n’a besoin d’aucun saut.',
  'lines.mixedHint': 'La sélection mélange plusieurs modes de piqûre des lignes.',
  'lines.mode.redwork': 'Redwork',
} satisfies Record<string, string>;
