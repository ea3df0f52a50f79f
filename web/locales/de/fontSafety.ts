// German texts: fonts skipped because they could not be read.
export default {
  'dlg.text.fontSkipped': 'Die Schriftart „{name}“ wurde übersprungen, weil sie sich nicht lesen ließ.',
  'dlg.text.fontsSkipped': '{n} Schriftarten wurden übersprungen, weil sie sich nicht lesen ließen: {names}',
  'dlg.text.retryFonts': 'Schriftarten erneut laden',
  'dlg.text.fontPreviewUnavailable': 'Für diese Schriftart ist keine Vorschau möglich.',
  'dlg.text.fontTooLarge': 'Die Schriftdatei ist zu groß (höchstens 32 MB).',
  'dlg.text.fontNoOutlines': 'Diese Schriftart enthält keine Konturen, die sich sticken lassen.',
} satisfies Record<string, string>;
