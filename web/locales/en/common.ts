// English texts: application title and subtitle, common buttons and units, language choice.
export default {
  'app.title': 'Tessaline',
  'app.subtitle': 'Embroidery File Editor',
  'common.ok': 'OK',
  'common.cancel': 'Cancel',
  'common.apply': 'Apply',
  'common.close': 'Close',
  'common.delete': 'Delete',
  'common.width': 'Width',
  'common.height': 'Height',
  'common.mm': 'mm',
  'common.undo': 'Undo',
  'common.redo': 'Redo',
  'lang.aria': 'Language',
  'lang.de': 'German',
  'lang.en': 'English',
} satisfies Record<string, string>;
