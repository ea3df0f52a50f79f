// Spanish texts: the notice about stops in JEF files.
export default {
  'jefNotice.title': 'Paradas en archivos JEF',
  'jefNotice.body':
    'Este diseño contiene paradas de máquina. Las máquinas Janome pueden saltárselas cuando agrupan secciones del mismo color de hilo. Desactive este ajuste en la máquina:',
  'jefNotice.setting': 'Consecutive Color Grouping',
  'jefNotice.path': 'Lo encontrará en los ajustes de la máquina.',
  'jefNotice.never': 'No volver a mostrar',
  'jefNotice.export': 'Exportar',
} satisfies Record<string, string>;
