// German texts: the notice about stops in JEF files.
export default {
  'jefNotice.title': 'Stopps in JEF-Dateien',
  'jefNotice.body':
    'Dieses Design enthält Maschinenstopps. Janome-Maschinen können sie überspringen, wenn sie Abschnitte derselben Garnfarbe zusammenfassen. Schalten Sie deshalb an der Maschine diese Einstellung aus:',
  'jefNotice.setting': 'Consecutive Color Grouping',
  'jefNotice.path': 'Zu finden in den Einstellungen der Maschine.',
  'jefNotice.never': 'Nicht mehr anzeigen',
  'jefNotice.export': 'Exportieren',
} satisfies Record<string, string>;
