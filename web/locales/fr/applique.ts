// French texts: machine stops of appliqué steps.
export default {
  'applique.hint.placeFabric': 'Posez le tissu d’appliqué',
  'applique.hint.trimFabric': 'Coupez le tissu en excès',
  'satin.foamStop': 'Posez la mousse',
} satisfies Record<string, string>;
