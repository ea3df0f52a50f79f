// German texts: placement of motifs in in-the-hoop projects.
export default {
  'ith.motifs.status.partial': 'Motiv nur teilweise in der Kontur',
  'ith.motifs.status.overlap': 'ITH-Objekte überlappen sich',
  'ith.motifs.one': '1 Motiv',
  'ith.motifs.automatic': 'Motive innerhalb der Kontur werden automatisch zugeordnet.',
  'ith.motifs.count': '{n} Motive',
  'ith.motifs.empty': 'Keine Motive',
  'ith.motifs.moreErrors': '(und {n} weitere)',
  'ith.error.motifOutside': 'Das Motiv liegt nur teilweise innerhalb der ITH-Kontur. Schieben Sie es ganz hinein oder ganz hinaus.',
  'ith.error.motifGeometry': 'Die Lage des Motivs zur ITH-Kontur ließ sich nicht prüfen. Prüfen Sie seine Kontur.',
  'ith.error.overlap': 'ITH-Objekte dürfen sich nicht überlappen oder ineinander liegen. Schieben Sie sie auseinander.',
} satisfies Record<string, string>;
