// Spanish texts: pen pressure of the freehand tool.
export default {
  'editor.freehand.pressure': 'Presión del lápiz',
  'editor.freehand.pressureHint': 'El ancho de la línea sigue la presión del lápiz.',
  'editor.freehand.maxWidth': 'Ancho máximo',
} satisfies Record<string, string>;
