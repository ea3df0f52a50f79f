// Spanish texts: favourite fonts in the text dialog.
export default {
  'dlg.text.favoriteLoadError': 'No se pudieron cargar las favoritas.',
  'dlg.text.favoritesGroup': 'Favoritas',
  'dlg.text.favoriteAdd': 'Añadir a favoritas',
  'dlg.text.favoriteRemove': 'Quitar de favoritas',
  'dlg.text.favoriteSaveError': 'No se pudieron guardar las favoritas.',
  'dlg.text.fontSaveError': 'No se pudo guardar la fuente.',
  'dlg.text.fontMigrationPending': 'Las fuentes guardadas se están transfiriendo. Vuelva a intentarlo en un momento.',
} satisfies Record<string, string>;
