// German texts: failures of protected documents and prepared export packages.
export default {
  'documents.invalid': 'Dies ist kein gültiges Tessaline-Dokument.',
  'documents.version': 'Für diese Datei ist eine neuere Version von Tessaline nötig.',
  'documents.key': 'Dieser App-Version fehlt der Dateischlüssel. Aktualisieren Sie Tessaline.',
  'documents.authentication': 'Die Datei ist beschädigt oder wurde außerhalb von Tessaline verändert.',
  'documents.tooLarge': 'Diese Datei ist zu groß, um sie auf diesem Gerät zu verarbeiten.',
  'documents.random': 'Die sichere Dateivorbereitung ist nicht verfügbar. Starten Sie die App neu und versuchen Sie es erneut.',
  'documents.io': 'Das Dokument konnte nicht gelesen oder nicht vollständig gespeichert werden. Bitte versuchen Sie es erneut.',
  'documents.access': 'Der Zugriff auf die bisherige Datei besteht nicht mehr. Wählen Sie ihren Speicherort erneut.',
  'documents.nativeRequired': 'Geschützte Projekte lassen sich nur in der installierten Tessaline-App speichern oder öffnen.',
  'publication.invalid': 'Das vorbereitete Exportpaket ist ungültig. Bereiten Sie den Export erneut vor.',
} satisfies Record<string, string>;
