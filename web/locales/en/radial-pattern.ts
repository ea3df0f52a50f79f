// English texts: the radial pattern generator.
export default {
  'pattern.radial.title': 'Radial pattern',
  'pattern.radial.frame': 'Arrange in a circle',
  'pattern.radial.pick': 'Pick centre',
  'pattern.radial.pickHint': 'Click the point the motif should repeat around.',
  'pattern.radial.makeHint': 'The motif is repeated around the centre.',
  'pattern.radial.countHint': 'Number of repeats around the centre',
  'pattern.radial.pivot': 'Centre',
  'pattern.radial.pivotX': 'Centre X',
  'pattern.radial.pivotY': 'Centre Y',
} satisfies Record<string, string>;
