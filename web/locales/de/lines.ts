// German texts: stitching modes of lines.
export default {
  'lines.stitching': 'Linienführung',
  'lines.single': 'Einfach entlang der Kontur',
  'lines.double': 'Doppelt (Redwork)',
  'lines.routingHint': 'Redwork näht jede Linie zweimal und kommt ohne Sprungstiche aus.',
  'lines.mixedHint': 'Die Auswahl enthält verschiedene Linienführungen.',
  'lines.mode.redwork': 'Redwork',
} satisfies Record<string, string>;
