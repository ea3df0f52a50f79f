// English texts: favourite fonts in the text dialog.
export default {
  'dlg.text.favoriteLoadError': 'The favourites could not be loaded.',
  'dlg.text.favoritesGroup': 'Favourites',
  'dlg.text.favoriteAdd': 'Add to favourites',
  'dlg.text.favoriteRemove': 'Remove from favourites',
  'dlg.text.favoriteSaveError': 'The favourites could not be saved.',
  'dlg.text.fontSaveError': 'The font could not be saved.',
  'dlg.text.fontMigrationPending': 'Saved fonts are being carried over. Please try again in a moment.',
} satisfies Record<string, string>;
