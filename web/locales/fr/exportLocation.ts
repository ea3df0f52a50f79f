// French texts: the tablet notice that says where an export was saved.
export default {
  'exportLocation.title': 'Enregistré',
  'exportLocation.filesHint': 'Les fichiers se trouvent dans l’app Fichiers\u00a0:',
  'exportLocation.filesPath': 'Fichiers → Sur mon iPad → Tessaline',
  'exportLocation.photosHint': 'L’image se trouve dans l’app Photos\u00a0:',
  'exportLocation.photosPath': 'Photos → Récents',
  'exportLocation.never': 'Ne plus afficher',
} satisfies Record<string, string>;
