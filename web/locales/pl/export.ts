// Polish texts: export progress and in-the-hoop export messages.
export default {
  'export.progress.preparing': 'Przygotowywanie eksportu…',
  'export.progress.destination': 'Wybieranie miejsca docelowego…',
  'export.progress.writing': 'Zapisywanie plików…',
  'ith.export.done': 'Wyeksportowano pliki ITH.',
  'ith.export.doneNoVp3': 'Wyeksportowano pliki ITH. Pominięto VP3, ponieważ nie zachowuje bezpiecznych objazdów przeskoków.',
  'ith.worksheet.instructions': 'Instrukcja',
} satisfies Record<string, string>;
