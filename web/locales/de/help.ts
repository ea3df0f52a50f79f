// German texts: the manual window and its search.
export default {
  'help.menu': 'Handbuch',
  'help.title': 'Handbuch',
  'help.windowTitle': 'Tessaline · Handbuch',
  'help.search': 'Im Handbuch suchen …',
  'help.searchLabel': 'Suche im Handbuch',
  'help.contents': 'Inhalt',
  'help.results': '{n} Treffer',
  'help.resultsOne': '1 Treffer',
  'help.noResults': 'Keine Treffer.',
  'help.clearSearch': 'Suche löschen',
  'help.openWindow': 'In eigenem Fenster öffnen',
  'help.copyReferenceError': 'Der Verweis konnte nicht kopiert werden.',
  'help.toTop': 'Nach oben',
} satisfies Record<string, string>;
