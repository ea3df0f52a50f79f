// English texts: stitching modes of lines.
export default {
  'lines.stitching': 'Line stitching',
  'lines.single': 'Single along the outline',
  'lines.double': 'Double (redwork)',
  'lines.routingHint': 'Redwork sews every line twice and needs no jumps.',
  'lines.mixedHint': 'The selection mixes line stitching modes.',
  'lines.mode.redwork': 'Redwork',
} satisfies Record<string, string>;
