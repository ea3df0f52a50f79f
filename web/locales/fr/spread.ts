// French texts: the spread arrangement.
export default {
  'spread.title': 'Écarter',
  'spread.amount': 'Ampleur',
  'spread.apply': 'Appliquer',
  'spread.hint': 'Écarte les objets sélectionnés de leur centre commun.',
  'spread.units': '{n} parties vont se déplacer.',
  'spread.tooFew': 'Sélectionnez au moins deux objets.',
  'spread.skipped': 'Déplacement impossible\u00a0: {names}',
  'spread.limit': 'Au maximum {n}\u00a0% tiennent dans le cadre.',
  'spread.coincident': 'Toutes les parties ont le même centre et ne peuvent pas être écartées.',
  'spread.positionLimit': 'Les objets ne peuvent pas s’écarter davantage dans le cadre.',
} satisfies Record<string, string>;
