// French texts: placement of motifs in in-the-hoop projects.
export default {
  'ith.motifs.status.partial': 'Motif seulement en partie dans le contour',
  'ith.motifs.status.overlap': 'Objets ITH qui se chevauchent',
  'ith.motifs.one': '1 motif',
  'ith.motifs.automatic': 'Les motifs situés dans le contour sont attribués automatiquement.',
  'ith.motifs.count': '{n} motifs',
  'ith.motifs.empty': 'Aucun motif',
  'ith.motifs.moreErrors': '(et {n} de plus)',
  'ith.error.motifOutside': 'Le motif n’est qu’en partie dans le contour ITH. Placez-le entièrement à l’intérieur ou à l’extérieur.',
  'ith.error.motifGeometry': 'La position du motif par rapport au contour ITH n’a pas pu être vérifiée. Vérifiez son contour.',
  'ith.error.overlap': 'Les objets ITH ne doivent pas se chevaucher ni être placés l’un dans l’autre. Écartez-les.',
} satisfies Record<string, string>;
