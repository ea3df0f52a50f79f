// Spanish texts: the radial pattern generator.
export default {
  'pattern.radial.title': 'Patrón radial',
  'pattern.radial.frame': 'Disponer en círculo',
  'pattern.radial.pick': 'Elegir centro',
  'pattern.radial.pickHint': 'Haga clic en el punto alrededor del cual debe repetirse el motivo.',
  'pattern.radial.makeHint': 'El motivo se repite alrededor del centro.',
  'pattern.radial.countHint': 'Número de repeticiones alrededor del centro',
  'pattern.radial.pivot': 'Centro',
  'pattern.radial.pivotX': 'Centro X',
  'pattern.radial.pivotY': 'Centro Y',
} satisfies Record<string, string>;
