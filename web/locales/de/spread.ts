// German texts: the spread arrangement.
export default {
  'spread.title': 'Auseinanderrücken',
  'spread.amount': 'Abstand',
  'spread.apply': 'Übernehmen',
  'spread.hint': 'Rückt die gewählten Objekte von ihrer gemeinsamen Mitte weg auseinander.',
  'spread.units': '{n} Teile werden verschoben.',
  'spread.tooFew': 'Wählen Sie mindestens zwei Objekte.',
  'spread.skipped': 'Nicht verschiebbar: {names}',
  'spread.limit': 'Im Rahmen ist höchstens {n} % möglich.',
  'spread.coincident': 'Alle Teile haben dieselbe Mitte und lassen sich nicht auseinanderrücken.',
  'spread.positionLimit': 'Die Objekte lassen sich innerhalb des Rahmens nicht weiter auseinanderrücken.',
} satisfies Record<string, string>;
