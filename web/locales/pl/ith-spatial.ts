// Polish texts: placement of motifs in in-the-hoop projects.
export default {
  'ith.motifs.status.partial': 'Motyw tylko częściowo w konturze',
  'ith.motifs.status.overlap': 'Obiekty ITH nakładają się',
  'ith.motifs.one': '1 motyw',
  'ith.motifs.automatic': 'Motywy wewnątrz konturu są przypisywane automatycznie.',
  'ith.motifs.count': 'Motywy: {n}',
  'ith.motifs.empty': 'Brak motywów',
  'ith.motifs.moreErrors': '(i jeszcze {n})',
  'ith.error.motifOutside': 'Motyw jest tylko częściowo w konturze ITH. Przesuń go całkowicie do środka lub na zewnątrz.',
  'ith.error.motifGeometry': 'Nie udało się sprawdzić położenia motywu względem konturu ITH. Sprawdź jego kontur.',
  'ith.error.overlap': 'Obiekty ITH nie mogą się nakładać ani leżeć jeden w drugim. Rozsuń je.',
} satisfies Record<string, string>;
