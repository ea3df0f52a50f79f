// Spanish texts: linear arrangement.
export default {
  'linear.title': 'Filas y columnas',
  'linear.countX': 'Número en horizontal',
  'linear.countY': 'Número en vertical',
  'linear.gapX': 'Separación horizontal',
  'linear.gapY': 'Separación vertical',
  'linear.apply': 'Distribuir',
  'linear.hint': 'Repite la selección en filas y columnas.',
  'linear.summary': '{n} celdas · {w} × {h} mm',
  'linear.limit': 'Demasiadas copias: se admiten como máximo {n} celdas.',
} satisfies Record<string, string>;
