// Spanish texts: the spread arrangement.
export default {
  'spread.title': 'Separar',
  'spread.amount': 'Cantidad',
  'spread.apply': 'Aplicar',
  'spread.hint': 'Aleja los objetos seleccionados de su centro común.',
  'spread.units': 'Se moverán {n} partes.',
  'spread.tooFew': 'Seleccione al menos dos objetos.',
  'spread.skipped': 'No se pueden mover: {names}',
  'spread.limit': 'Como máximo cabe un {n}\u00a0% en el bastidor.',
  'spread.coincident': 'Todas las partes comparten un mismo centro y no se pueden separar.',
  'spread.positionLimit': 'Los objetos no pueden separarse más dentro del bastidor.',
} satisfies Record<string, string>;
