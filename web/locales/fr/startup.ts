// French texts: the start-up screen.
export default {
  'startup.starting': 'Démarrage de l’application…',
  'startup.restoring': 'Restauration des projets ouverts…',
  'startup.failed': 'Le chargement des projets n’a pas pu aboutir. Réessayez. Votre session enregistrée est conservée.',
} satisfies Record<string, string>;
