// German texts: machine stops of appliqué steps.
export default {
  'applique.hint.placeFabric': 'STOPP: Applikationsstoff auflegen und glatt streichen, dann weiter.',
  'applique.hint.trimFabric': 'STOPP: Überstehenden Stoff dicht an der Heftlinie zurückschneiden, dann weiter.',
  'satin.foamStop': 'Schaumstoff auflegen',
} satisfies Record<string, string>;
