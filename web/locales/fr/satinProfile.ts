// French texts: the width profile of satin columns.
export default {
  'satinProfile.title': 'Profil de largeur',
  'satinProfile.info': 'La largeur de la colonne satin suit le profil.',
  'satinProfile.hint': 'Faites glisser les points pour modifier la largeur le long de la ligne. Cliquez sur la courbe pour ajouter un point.',
  'satinProfile.position': 'Position',
  'satinProfile.remove': 'Retirer le point',
  'satinProfile.smooth': 'Lisser',
  'satinProfile.smoothHint': 'Adoucit les changements brusques du profil.',
  'satinProfile.point': 'Point sélectionné',
  'satinProfile.narrowWarning': 'En dessous de 1,5 mm de largeur, les points satin peuvent être irréguliers.',
} satisfies Record<string, string>;
