// French texts: application title and subtitle, common buttons and units, language choice.
export default {
  'app.title': 'Tessaline',
  'app.subtitle': 'Éditeur de fichiers de broderie',
  'common.ok': 'OK',
  'common.cancel': 'Annuler',
  'common.apply': 'Appliquer',
  'common.close': 'Fermer',
  'common.delete': 'Supprimer',
  'common.width': 'Largeur',
  'common.height': 'Hauteur',
  'common.mm': 'mm',
  'common.undo': 'Annuler',
  'common.redo': 'Rétablir',
  'lang.aria': 'Langue',
  'lang.de': 'Allemand',
  'lang.en': 'Anglais',
} satisfies Record<string, string>;
