// English texts: machine stops of appliqué steps.
export default {
  'applique.hint.placeFabric': 'STOP: lay the appliqué fabric on and smooth it out, then continue.',
  'applique.hint.trimFabric': 'STOP: trim the excess fabric close to the tack line, then continue.',
  'satin.foamStop': 'Place the foam',
} satisfies Record<string, string>;
