// Polish texts: the update check.
export default {
  'updates.heading': 'Aktualizacje',
  'updates.automatic': 'Sprawdzaj aktualizacje przy uruchomieniu',
  'updates.available': 'Dostępna wersja {version}',
  'updates.download': 'Pobierz',
  'updates.check': 'Sprawdź aktualizacje',
  'updates.checking': 'Sprawdzanie…',
  'updates.current': 'Używasz aktualnej wersji.',
  'updates.failed': 'Nie udało się sprawdzić aktualizacji. Spróbuj ponownie później.',
} satisfies Record<string, string>;
