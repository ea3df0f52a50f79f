// German texts: machine stops of appliqué steps.
export default {
  'applique.hint.placeFabric': 'Applikationsstoff auflegen',
  'applique.hint.trimFabric': 'Überstehenden Stoff zurückschneiden',
  'satin.foamStop': 'Schaumstoff auflegen',
} satisfies Record<string, string>;
