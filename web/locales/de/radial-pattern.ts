// German texts: the radial pattern generator.
export default {
  'pattern.radial.title': 'Kreismuster',
  'pattern.radial.frame': 'Im Kreis anordnen',
  'pattern.radial.pick': 'Mittelpunkt wählen',
  'pattern.radial.pickHint': 'Klicken Sie auf die Stelle, um die sich das Motiv wiederholen soll.',
  'pattern.radial.makeHint': 'Das Motiv wird rund um den Mittelpunkt wiederholt.',
  'pattern.radial.countHint': 'Anzahl der Wiederholungen rund um den Mittelpunkt',
  'pattern.radial.pivot': 'Mittelpunkt',
  'pattern.radial.pivotX': 'Mittelpunkt X',
  'pattern.radial.pivotY': 'Mittelpunkt Y',
} satisfies Record<string, string>;
