// English texts: fonts skipped because they could not be read.
export default {
  'dlg.text.fontSkipped': 'The font “{name}” was skipped because it could not be read.',
  'dlg.text.fontsSkipped': '{n} fonts were skipped because they could not be read: {names}',
  'dlg.text.retryFonts': 'Load fonts again',
  'dlg.text.fontPreviewUnavailable': 'No preview is available for this font.',
  'dlg.text.fontTooLarge': 'The font file is too large (32 MB at most).',
  'dlg.text.fontNoOutlines': 'This font has no outlines that can be embroidered.',
} satisfies Record<string, string>;
