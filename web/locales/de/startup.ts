// German texts: the start-up screen.
export default {
  'startup.starting': 'Die App startet …',
  'startup.restoring': 'Offene Projekte werden wiederhergestellt …',
  'startup.failed': 'Die Projekte konnten nicht fertig geladen werden. Versuchen Sie es erneut. Ihre gespeicherte Sitzung bleibt erhalten.',
} satisfies Record<string, string>;
