// Spanish texts: the tablet notice that says where an export was saved.
export default {
  'exportLocation.title': 'Guardado',
  'exportLocation.filesHint': 'Los archivos están en la app Archivos:',
  'exportLocation.filesPath': 'Archivos → En mi iPad → Tessaline',
  'exportLocation.photosHint': 'La imagen está en la app Fotos:',
  'exportLocation.photosPath': 'Fotos → Recientes',
  'exportLocation.never': 'No volver a mostrar',
} satisfies Record<string, string>;
