// Spanish texts: machine stops of appliqué steps.
export default {
  'applique.hint.placeFabric': 'PARADA: coloque la tela de aplicación y alísela; luego continúe.',
  'applique.hint.trimFabric': 'PARADA: recorte la tela sobrante junto a la línea de hilvanado; luego continúe.',
  'satin.foamStop': 'Coloque la espuma',
} satisfies Record<string, string>;
