// French texts: export progress and in-the-hoop export messages.
export default {
  'export.progress.preparing': 'Préparation de l’exportation…',
  'export.progress.destination': 'Choix de la destination…',
  'export.progress.writing': 'Écriture des fichiers…',
  'ith.export.done': 'Fichiers ITH exportés.',
  'ith.export.doneNoVp3': 'Fichiers ITH exportés. Le VP3 a été omis, car il ne conserve pas les détours de sécurité des sauts.',
  'ith.worksheet.instructions': 'Instructions',
} satisfies Record<string, string>;
