// French texts: favourite fonts in the text dialog.
export default {
  'dlg.text.favoriteLoadError': 'Les favoris n’ont pas pu être chargés.',
  'dlg.text.favoritesGroup': 'Favoris',
  'dlg.text.favoriteAdd': 'Ajouter aux favoris',
  'dlg.text.favoriteRemove': 'Retirer des favoris',
  'dlg.text.favoriteSaveError': 'Les favoris n’ont pas pu être enregistrés.',
  'dlg.text.fontSaveError': 'La police n’a pas pu être enregistrée.',
  'dlg.text.fontMigrationPending': 'Les polices enregistrées sont en cours de transfert. Réessayez dans un instant.',
} satisfies Record<string, string>;
