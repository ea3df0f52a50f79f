// Spanish texts: fonts skipped because they could not be read.
export default {
  'dlg.text.fontSkipped': 'Se ha omitido la fuente «{name}» porque no se pudo leer.',
  'dlg.text.fontsSkipped': 'Se han omitido {n} fuentes porque no se pudieron leer: {names}',
  'dlg.text.retryFonts': 'Volver a cargar las fuentes',
  'dlg.text.fontPreviewUnavailable': 'No hay vista previa disponible para esta fuente.',
  'dlg.text.fontTooLarge': 'El archivo de fuente es demasiado grande (máximo 32 MB).',
  'dlg.text.fontNoOutlines': 'Esta fuente no tiene contornos que se puedan bordar.',
} satisfies Record<string, string>;
