// German texts: the tablet notice that says where an export was saved.
export default {
  'exportLocation.title': 'Gespeichert',
  'exportLocation.filesHint': 'Die Dateien liegen in der App „Dateien“:',
  'exportLocation.filesPath': 'Dateien → Auf meinem iPad → Tessaline',
  'exportLocation.photosHint': 'Das Bild liegt in der App „Fotos“:',
  'exportLocation.photosPath': 'Fotos → Neueste',
  'exportLocation.never': 'Nicht mehr anzeigen',
} satisfies Record<string, string>;
