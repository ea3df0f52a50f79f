// French texts: the tablet’s document folders: replace confirmation, folder choice and their errors.
export default {
  'iosDocuments.replaceTitle': 'Remplacer les fichiers existants\u00a0?',
  'iosDocuments.replaceAction': 'Remplacer',
  'iosDocuments.resumeChoose': 'Choisir la destination',
  'iosDocuments.resumeTitle': 'Reprendre l’exportation interrompue',
  'iosDocuments.chooseFolder': 'Choisir un dossier',
  'iosDocuments.error.access': 'L’accès à cet emplacement n’est plus disponible. Sélectionnez à nouveau le dossier.',
  'iosDocuments.error.unavailable':
    'Le fichier n’a pas pu être lu ou enregistré à cet emplacement. Vérifiez la connexion et l’espace disponible, ou choisissez un autre dossier.',
  'iosDocuments.error.changed': 'Un fichier a été modifié depuis la confirmation. Sélectionnez à nouveau la destination pour confirmer le remplacement.',
  'iosDocuments.error.targetRequired': 'Choisissez une destination pour l’exportation interrompue.',
  'iosDocuments.error.busy': 'Le sélecteur de fichiers est déjà ouvert.',
  'iosDocuments.error.name': 'Le nom du fichier n’est pas valide.',
  'iosDocuments.error.collision': 'Un fichier portant ce nom existe déjà.',
} satisfies Record<string, string>;
