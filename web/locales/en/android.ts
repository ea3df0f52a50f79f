// English texts: where the Android build finds saved files and pictures, and sharing.
export default {
  'android.filesHint': 'The files were saved to the Downloads folder:',
  'android.filesPath': 'Downloads → {folder}',
  'android.photosHint': 'The picture was saved to the gallery:',
  'android.photosPath': 'Gallery → Pictures → Tessaline',
  'android.share': 'Share',
  'android.shareError': 'The file could not be shared.',
  'android.myFilesHint': 'These are the projects you saved on this device.',
  'android.mediaExportError': 'The picture could not be saved to the gallery.',
} satisfies Record<string, string>;
