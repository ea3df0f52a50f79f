// German texts: favourite fonts in the text dialog.
export default {
  'dlg.text.favoriteLoadError': 'Die Favoriten konnten nicht geladen werden.',
  'dlg.text.favoritesGroup': 'Favoriten',
  'dlg.text.favoriteAdd': 'Zu den Favoriten',
  'dlg.text.favoriteRemove': 'Aus den Favoriten entfernen',
  'dlg.text.favoriteSaveError': 'Die Favoriten konnten nicht gespeichert werden.',
  'dlg.text.fontSaveError': 'Die Schriftart konnte nicht gespeichert werden.',
  'dlg.text.fontMigrationPending': 'Gespeicherte Schriftarten werden übernommen. Bitte versuchen Sie es gleich noch einmal.',
} satisfies Record<string, string>;
