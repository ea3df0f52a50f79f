// French texts: machine stops of appliqué steps.
export default {
  'applique.hint.placeFabric': 'STOP : posez le tissu d’appliqué et lissez-le, puis continuez.',
  'applique.hint.trimFabric': 'STOP : coupez le tissu en excès au ras de la ligne de bâti, puis continuez.',
  'satin.foamStop': 'Posez la mousse',
} satisfies Record<string, string>;
