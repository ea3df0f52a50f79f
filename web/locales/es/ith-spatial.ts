// Spanish texts: placement of motifs in in-the-hoop projects.
export default {
  'ith.motifs.status.partial': 'Motivo solo en parte dentro del contorno',
  'ith.motifs.status.overlap': 'Objetos ITH solapados',
  'ith.motifs.one': '1 motivo',
  'ith.motifs.automatic': 'Los motivos situados dentro del contorno se asignan automáticamente.',
  'ith.motifs.count': '{n} motivos',
  'ith.motifs.empty': 'Sin motivos',
  'ith.motifs.moreErrors': '(y {n} más)',
  'ith.error.motifOutside': 'El motivo está solo en parte dentro del contorno ITH. Muévalo por completo dentro o fuera.',
  'ith.error.motifGeometry': 'No se pudo comprobar la posición del motivo respecto al contorno ITH. Revise su contorno.',
  'ith.error.overlap': 'Los objetos ITH no deben solaparse ni estar uno dentro de otro. Sepárelos.',
} satisfies Record<string, string>;
