// English texts: machine stops of appliqué steps.
export default {
  'applique.hint.placeFabric': 'Place the appliqué fabric',
  'applique.hint.trimFabric': 'Trim the excess fabric',
  'satin.foamStop': 'Place the foam',
} satisfies Record<string, string>;
