// English texts: placement of motifs in in-the-hoop projects.
export default {
  'ith.motifs.status.partial': 'Motif only partly inside the outline',
  'ith.motifs.status.overlap': 'ITH objects overlap',
  'ith.motifs.one': '1 motif',
  'ith.motifs.automatic': 'Motifs inside the outline are assigned automatically.',
  'ith.motifs.count': '{n} motifs',
  'ith.motifs.empty': 'No motifs',
  'ith.motifs.moreErrors': '(and {n} more)',
  'ith.error.motifOutside': 'The motif is only partly inside the ITH outline. Move it fully inside or outside.',
  'ith.error.motifGeometry': 'The motif position relative to the ITH outline could not be checked. Check its outline.',
  'ith.error.overlap': 'ITH objects must not overlap or sit inside one another. Move them apart.',
} satisfies Record<string, string>;
