// Polish texts: machine stops of appliqué steps.
export default {
  'applique.hint.placeFabric': 'Połóż tkaninę aplikacji',
  'applique.hint.trimFabric': 'Odetnij nadmiar tkaniny',
  'satin.foamStop': 'Połóż piankę',
} satisfies Record<string, string>;
