// French texts: where the Android build finds saved files and pictures, and sharing.
export default {
  'android.filesHint': 'Les fichiers ont été enregistrés dans le dossier Téléchargements\u00a0:',
  'android.filesPath': 'Téléchargements → {folder}',
  'android.photosHint': 'L’image a été enregistrée dans la galerie\u00a0:',
  'android.photosPath': 'Galerie → Images → Tessaline',
  'android.share': 'Partager',
  'android.shareError': 'Le fichier n’a pas pu être partagé.',
  'android.myFilesHint': 'Voici les projets que vous avez enregistrés sur cet appareil.',
  'android.mediaExportError': 'L’image n’a pas pu être enregistrée dans la galerie.',
} satisfies Record<string, string>;
