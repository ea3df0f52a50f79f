// Polish texts: machine stops of appliqué steps.
export default {
  'applique.hint.placeFabric': 'STOP: połóż tkaninę aplikacji i wygładź ją, potem kontynuuj.',
  'applique.hint.trimFabric': 'STOP: odetnij nadmiar tkaniny tuż przy linii fastrygi, potem kontynuuj.',
  'satin.foamStop': 'Połóż piankę',
} satisfies Record<string, string>;
