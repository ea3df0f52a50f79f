// Polish texts: the start-up screen.
export default {
  'startup.starting': 'Uruchamianie aplikacji…',
  'startup.restoring': 'Przywracanie otwartych projektów…',
  'startup.failed': 'Nie udało się dokończyć wczytywania projektów. Spróbuj ponownie. Zapisana sesja pozostaje nienaruszona.',
} satisfies Record<string, string>;
