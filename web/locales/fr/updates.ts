// French texts: the update check.
export default {
  'updates.heading': 'Mises à jour',
  'updates.automatic': 'Rechercher les mises à jour au démarrage',
  'updates.available': 'Version {version} disponible',
  'updates.download': 'Télécharger',
  'updates.check': 'Rechercher des mises à jour',
  'updates.checking': 'Vérification…',
  'updates.current': 'Vous utilisez la version actuelle.',
  'updates.failed': 'Impossible de rechercher les mises à jour. Réessayez plus tard.',
} satisfies Record<string, string>;
