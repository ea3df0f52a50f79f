// French texts: fonts skipped because they could not be read.
export default {
  'dlg.text.fontSkipped': 'La police «\u00a0{name}\u00a0» a été ignorée, car elle n’a pas pu être lue.',
  'dlg.text.fontsSkipped': '{n} polices ont été ignorées, car elles n’ont pas pu être lues\u00a0: {names}',
  'dlg.text.retryFonts': 'Recharger les polices',
  'dlg.text.fontPreviewUnavailable': 'Aucun aperçu n’est disponible pour cette police.',
  'dlg.text.fontTooLarge': 'Le fichier de police est trop volumineux (32 Mo au maximum).',
  'dlg.text.fontNoOutlines': 'Cette police n’a aucun contour brodable.',
} satisfies Record<string, string>;
