// Spanish texts: where the Android build finds saved files and pictures, and sharing.
export default {
  'android.filesHint': 'Los archivos se han guardado en la carpeta Descargas:',
  'android.filesPath': 'Descargas → {folder}',
  'android.photosHint': 'La imagen se ha guardado en la galería:',
  'android.photosPath': 'Galería → Imágenes → Tessaline',
  'android.share': 'Compartir',
  'android.shareError': 'No se pudo compartir el archivo.',
  'android.myFilesHint': 'Estos son los proyectos que ha guardado en este dispositivo.',
  'android.mediaExportError': 'No se pudo guardar la imagen en la galería.',
} satisfies Record<string, string>;
