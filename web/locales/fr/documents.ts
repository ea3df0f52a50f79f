// French texts: failures of protected documents and prepared export packages.
export default {
  'documents.invalid': 'Ce n’est pas un document Tessaline valide.',
  'documents.version': 'Ce fichier nécessite une version plus récente de Tessaline.',
  'documents.key': 'Cette version de l’application ne possède pas la clé du fichier. Mettez Tessaline à jour.',
  'documents.authentication': 'Le fichier est endommagé ou a été modifié en dehors de Tessaline.',
  'documents.tooLarge': 'Ce fichier est trop volumineux pour être traité sur cet appareil.',
  'documents.random': 'La préparation sécurisée des fichiers n’est pas disponible. Redémarrez l’application et réessayez.',
  'documents.io': 'Le document n’a pas pu être lu ou entièrement enregistré. Veuillez réessayer.',
  'documents.access': 'L’accès au fichier précédent n’est plus disponible. Choisissez à nouveau son emplacement.',
  'documents.nativeRequired': 'Les projets protégés ne peuvent être enregistrés ou ouverts que dans l’application Tessaline installée.',
  'publication.invalid': 'Le paquet d’exportation préparé n’est pas valide. Préparez à nouveau l’exportation.',
} satisfies Record<string, string>;
