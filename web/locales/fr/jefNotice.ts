// French texts: the notice about stops in JEF files.
export default {
  'jefNotice.title': 'Arrêts dans les fichiers JEF',
  'jefNotice.body':
    'Ce motif contient des arrêts machine. Les machines Janome peuvent les ignorer lorsqu’elles regroupent les sections de même couleur de fil. Désactivez ce réglage sur la machine\u00a0:',
  'jefNotice.setting': 'Consecutive Color Grouping',
  'jefNotice.path': 'Vous le trouverez dans les réglages de la machine.',
  'jefNotice.never': 'Ne plus afficher',
  'jefNotice.export': 'Exporter',
} satisfies Record<string, string>;
