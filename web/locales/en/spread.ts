// English texts: the spread arrangement.
export default {
  'spread.title': 'Spread apart',
  'spread.amount': 'Amount',
  'spread.apply': 'Apply',
  'spread.hint': 'Moves the selected objects apart from their common centre.',
  'spread.units': '{n} parts will move.',
  'spread.tooFew': 'Select at least two objects.',
  'spread.skipped': 'Cannot move: {names}',
  'spread.limit': 'At most {n}% fits in the hoop.',
  'spread.coincident': 'All parts share one centre and cannot be spread.',
  'spread.positionLimit': 'The objects cannot move further apart inside the hoop.',
} satisfies Record<string, string>;
