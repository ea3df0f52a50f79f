// German texts: pen pressure of the freehand tool.
export default {
  'editor.freehand.pressure': 'Stiftdruck',
  'editor.freehand.pressureHint': 'Mit dem Stiftdruck ändert sich die Breite der Linie.',
  'editor.freehand.maxWidth': 'Größte Breite',
} satisfies Record<string, string>;
