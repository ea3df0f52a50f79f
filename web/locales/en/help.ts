// English texts: the manual window and its search.
export default {
  'help.menu': 'Manual',
  'help.title': 'Manual',
  'help.windowTitle': 'Tessaline · Manual',
  'help.search': 'Search the manual …',
  'help.searchLabel': 'Search the manual',
  'help.contents': 'Contents',
  'help.results': '{n} results',
  'help.resultsOne': '1 result',
  'help.noResults': 'No results.',
  'help.clearSearch': 'Clear search',
  'help.openWindow': 'Open in its own window',
  'help.copyReferenceError': 'The reference could not be copied.',
  'help.toTop': 'Back to top',
} satisfies Record<string, string>;
