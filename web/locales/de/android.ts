// German texts: where the Android build finds saved files and pictures, and sharing.
export default {
  'android.filesHint': 'Die Dateien wurden im Ordner „Downloads“ gespeichert:',
  'android.filesPath': 'Downloads → {folder}',
  'android.photosHint': 'Das Bild wurde in der Galerie gespeichert:',
  'android.photosPath': 'Galerie → Bilder → Tessaline',
  'android.share': 'Teilen',
  'android.shareError': 'Die Datei konnte nicht geteilt werden.',
  'android.myFilesHint': 'Hier liegen die Projekte, die Sie auf diesem Gerät gespeichert haben.',
  'android.mediaExportError': 'Das Bild konnte nicht in der Galerie gespeichert werden.',
} satisfies Record<string, string>;
