// French texts: the radial pattern generator.
export default {
  'pattern.radial.title': 'Motif radial',
  'pattern.radial.frame': 'Disposer en cercle',
  'pattern.radial.pick': 'Choisir le centre',
  'pattern.radial.pickHint': 'Cliquez sur le point autour duquel le motif doit se répéter.',
  'pattern.radial.makeHint': 'Le motif est répété autour du centre.',
  'pattern.radial.countHint': 'Nombre de répétitions autour du centre',
  'pattern.radial.pivot': 'Centre',
  'pattern.radial.pivotX': 'Centre X',
  'pattern.radial.pivotY': 'Centre Y',
} satisfies Record<string, string>;
