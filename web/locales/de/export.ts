// German texts: export progress and in-the-hoop export messages.
export default {
  'export.progress.preparing': 'Export wird vorbereitet …',
  'export.progress.destination': 'Ziel wird gewählt …',
  'export.progress.writing': 'Dateien werden geschrieben …',
  'ith.export.done': 'ITH-Dateien exportiert.',
  'ith.export.doneNoVp3': 'ITH-Dateien exportiert. VP3 wurde ausgelassen, weil es die sicheren Umwege der Sprungstiche nicht speichert.',
  'ith.worksheet.instructions': 'Arbeitsschritte',
} satisfies Record<string, string>;
