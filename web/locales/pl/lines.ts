// Polish texts: stitching modes of lines.
export default {
  'lines.stitching': 'Przeszycie linii',
  'lines.single': 'Pojedynczo wzdłuż konturu',
  'lines.double': 'Podwójnie (redwork)',
  'lines.routingHint': 'Redwork przeszywa każdą linię dwa razy i nie potrzebuje przeskoków.',
  'lines.mixedHint': 'Zaznaczenie łączy różne tryby przeszycia linii.',
  'lines.mode.redwork': 'Redwork',
} satisfies Record<string, string>;
