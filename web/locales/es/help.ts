// Spanish texts: the manual window and its search.
export default {
  'help.menu': 'Manual',
  'help.title': 'Manual',
  'help.windowTitle': 'Tessaline · Manual',
  'help.search': 'Buscar en el manual…',
  'help.searchLabel': 'Buscar en el manual',
  'help.contents': 'Contenido',
  'help.results': '{n} resultados',
  'help.resultsOne': '1 resultado',
  'help.noResults': 'Sin resultados.',
  'help.clearSearch': 'Borrar búsqueda',
  'help.openWindow': 'Abrir en una ventana propia',
  'help.copyReferenceError': 'No se pudo copiar la referencia.',
  'help.toTop': 'Volver arriba',
} satisfies Record<string, string>;
