// French texts: linear arrangement.
export default {
  'linear.title': 'Rangées et colonnes',
  'linear.countX': 'Nombre en largeur',
  'linear.countY': 'Nombre en hauteur',
  'linear.gapX': 'Écart horizontal',
  'linear.gapY': 'Écart vertical',
  'linear.apply': 'Disposer',
  'linear.hint': 'Répète la sélection en rangées et en colonnes.',
  'linear.summary': '{n} cellules · {w} × {h} mm',
  'linear.limit': 'Trop de copies\u00a0: {n} cellules au maximum sont possibles.',
} satisfies Record<string, string>;
