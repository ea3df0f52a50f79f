// Polish texts: the notice about stops in JEF files.
export default {
  'jefNotice.title': 'Zatrzymania w plikach JEF',
  'jefNotice.body':
    'Ten haft zawiera zatrzymania maszyny. Maszyny Janome mogą je pomijać, gdy grupują odcinki w tym samym kolorze nici. Wyłącz na maszynie to ustawienie:',
  'jefNotice.setting': 'Consecutive Color Grouping',
  'jefNotice.path': 'Znajdziesz je w ustawieniach maszyny.',
  'jefNotice.never': 'Nie pokazuj ponownie',
  'jefNotice.export': 'Eksportuj',
} satisfies Record<string, string>;
