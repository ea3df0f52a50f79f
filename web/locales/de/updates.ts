// German texts: the update check.
export default {
  'updates.heading': 'Aktualisierungen',
  'updates.automatic': 'Beim Start nach Aktualisierungen suchen',
  'updates.available': 'Version {version} verfügbar',
  'updates.download': 'Herunterladen',
  'updates.check': 'Nach Aktualisierungen suchen',
  'updates.checking': 'Suche läuft …',
  'updates.current': 'Sie verwenden die aktuelle Version.',
  'updates.failed': 'Die Suche nach Aktualisierungen ist fehlgeschlagen. Versuchen Sie es später erneut.',
} satisfies Record<string, string>;
