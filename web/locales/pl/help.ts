// Polish texts: the manual window and its search.
export default {
  'help.menu': 'Podręcznik',
  'help.title': 'Podręcznik',
  'help.windowTitle': 'Tessaline · Podręcznik',
  'help.search': 'Szukaj w podręczniku…',
  'help.searchLabel': 'Szukaj w podręczniku',
  'help.contents': 'Spis treści',
  'help.results': 'Wyniki: {n}',
  'help.resultsOne': '1 wynik',
  'help.noResults': 'Brak wyników.',
  'help.clearSearch': 'Wyczyść wyszukiwanie',
  'help.openWindow': 'Otwórz w osobnym oknie',
  'help.copyReferenceError': 'Nie udało się skopiować odnośnika.',
  'help.toTop': 'Na górę',
} satisfies Record<string, string>;
