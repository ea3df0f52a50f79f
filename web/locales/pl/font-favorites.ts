// Polish texts: favourite fonts in the text dialog.
export default {
  'dlg.text.favoriteLoadError': 'Nie udało się wczytać ulubionych.',
  'dlg.text.favoritesGroup': 'Ulubione',
  'dlg.text.favoriteAdd': 'Dodaj do ulubionych',
  'dlg.text.favoriteRemove': 'Usuń z ulubionych',
  'dlg.text.favoriteSaveError': 'Nie udało się zapisać ulubionych.',
  'dlg.text.fontSaveError': 'Nie udało się zapisać czcionki.',
  'dlg.text.fontMigrationPending': 'Zapisane czcionki są przenoszone. Spróbuj ponownie za chwilę.',
} satisfies Record<string, string>;
