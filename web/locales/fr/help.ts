// French texts: the manual window and its search.
export default {
  'help.menu': 'Manuel',
  'help.title': 'Manuel',
  'help.windowTitle': 'Tessaline · Manuel',
  'help.search': 'Rechercher dans le manuel…',
  'help.searchLabel': 'Rechercher dans le manuel',
  'help.contents': 'Sommaire',
  'help.results': '{n} résultats',
  'help.resultsOne': '1 résultat',
  'help.noResults': 'Aucun résultat.',
  'help.clearSearch': 'Effacer la recherche',
  'help.openWindow': 'Ouvrir dans une fenêtre séparée',
  'help.copyReferenceError': 'La référence n’a pas pu être copiée.',
  'help.toTop': 'Retour en haut',
} satisfies Record<string, string>;
