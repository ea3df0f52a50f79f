// Polish texts: pen pressure of the freehand tool.
export default {
  'editor.freehand.pressure': 'Nacisk rysika',
  'editor.freehand.pressureHint': 'Szerokość linii zależy od nacisku rysika.',
  'editor.freehand.maxWidth': 'Maksymalna szerokość',
} satisfies Record<string, string>;
