// Polish texts: application title and subtitle, common buttons and units, language choice.
export default {
  'app.title': 'Tessaline',
  'app.subtitle': 'Edytor plików hafciarskich',
  'common.ok': 'OK',
  'common.cancel': 'Anuluj',
  'common.apply': 'Zastosuj',
  'common.close': 'Zamknij',
  'common.delete': 'Usuń',
  'common.width': 'Szerokość',
  'common.height': 'Wysokość',
  'common.mm': 'mm',
  'common.undo': 'Cofnij',
  'common.redo': 'Ponów',
  'lang.aria': 'Język',
  'lang.de': 'Niemiecki',
  'lang.en': 'Angielski',
} satisfies Record<string, string>;
