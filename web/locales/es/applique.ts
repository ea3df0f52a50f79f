// Spanish texts: machine stops of appliqué steps.
export default {
  'applique.hint.placeFabric': 'Coloque la tela de aplicación',
  'applique.hint.trimFabric': 'Recorte la tela sobrante',
  'satin.foamStop': 'Coloque la espuma',
} satisfies Record<string, string>;
