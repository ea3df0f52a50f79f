// English texts: pen pressure of the freehand tool.
export default {
  'editor.freehand.pressure': 'Pen pressure',
  'editor.freehand.pressureHint': 'The line’s width follows the pen pressure.',
  'editor.freehand.maxWidth': 'Maximum width',
} satisfies Record<string, string>;
