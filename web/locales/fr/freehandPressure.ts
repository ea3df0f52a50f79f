// French texts: pen pressure of the freehand tool.
export default {
  'editor.freehand.pressure': 'Pression du stylet',
  'editor.freehand.pressureHint': 'La largeur du trait suit la pression du stylet.',
  'editor.freehand.maxWidth': 'Largeur maximale',
} satisfies Record<string, string>;
