// Polish texts: the radial pattern generator.
export default {
  'pattern.radial.title': 'Wzór promienisty',
  'pattern.radial.frame': 'Rozmieść po okręgu',
  'pattern.radial.pick': 'Wybierz środek',
  'pattern.radial.pickHint': 'Kliknij punkt, wokół którego ma się powtarzać motyw.',
  'pattern.radial.makeHint': 'Motyw powtarza się wokół środka.',
  'pattern.radial.countHint': 'Liczba powtórzeń wokół środka',
  'pattern.radial.pivot': 'Środek',
  'pattern.radial.pivotX': 'Środek X',
  'pattern.radial.pivotY': 'Środek Y',
} satisfies Record<string, string>;
