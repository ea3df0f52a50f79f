// English texts: the notice on the usage rights of embroidery fonts.
export default {
  'fontLicense.never': 'Don’t show again',
  'fontLicense.title': 'Usage rights of embroidery fonts',
  'fontLicense.project': 'This project contains stitches from embroidery fonts.',
  'fontLicense.backup': 'This backup contains embroidery fonts.',
  'fontLicense.responsibility': 'Pass fonts on only where their licence allows it. You are responsible for this.',
} satisfies Record<string, string>;
