// German texts: application title and subtitle, common buttons and units, language choice.
export default {
  'app.title': 'Tessaline',
  'app.subtitle': 'Stickdatei-Editor',
  'common.ok': 'OK',
  'common.cancel': 'Abbrechen',
  'common.apply': 'Übernehmen',
  'common.close': 'Schließen',
  'common.delete': 'Löschen',
  'common.width': 'Breite',
  'common.height': 'Höhe',
  'common.mm': 'mm',
  'common.undo': 'Rückgängig',
  'common.redo': 'Wiederholen',
  'lang.aria': 'Sprache',
  'lang.de': 'Deutsch',
  'lang.en': 'Englisch',
} satisfies Record<string, string>;
