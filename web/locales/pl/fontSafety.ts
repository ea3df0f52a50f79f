// Polish texts: fonts skipped because they could not be read.
export default {
  'dlg.text.fontSkipped': 'Pominięto czcionkę „{name}”, ponieważ nie udało się jej odczytać.',
  'dlg.text.fontsSkipped': 'Pominięte czcionki, których nie udało się odczytać ({n}): {names}',
  'dlg.text.retryFonts': 'Wczytaj czcionki ponownie',
  'dlg.text.fontPreviewUnavailable': 'Podgląd tej czcionki jest niedostępny.',
  'dlg.text.fontTooLarge': 'Plik czcionki jest za duży (maksymalnie 32 MB).',
  'dlg.text.fontNoOutlines': 'Ta czcionka nie ma konturów, które można wyhaftować.',
} satisfies Record<string, string>;
