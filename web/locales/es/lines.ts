// Spanish texts: stitching modes of lines.
export default {
  'lines.stitching': 'Costura de líneas',
  'lines.single': 'Sencilla a lo largo del contorno',
  'lines.double': 'Doble (redwork)',
  'lines.routingHint': 'El redwork cose cada línea dos veces y no necesita saltos.',
  'lines.mixedHint': 'La selección mezcla distintos modos de costura de líneas.',
  'lines.mode.redwork': 'Redwork',
} satisfies Record<string, string>;
