// Polish texts: where the Android build finds saved files and pictures, and sharing.
export default {
  'android.filesHint': 'Pliki zapisano w folderze Pobrane:',
  'android.filesPath': 'Pobrane → {folder}',
  'android.photosHint': 'Obraz zapisano w galerii:',
  'android.photosPath': 'Galeria → Obrazy → Tessaline',
  'android.share': 'Udostępnij',
  'android.shareError': 'Nie udało się udostępnić pliku.',
  'android.myFilesHint': 'To projekty zapisane na tym urządzeniu.',
  'android.mediaExportError': 'Nie udało się zapisać obrazu w galerii.',
} satisfies Record<string, string>;
