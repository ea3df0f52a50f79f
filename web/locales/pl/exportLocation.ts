// Polish texts: the tablet notice that says where an export was saved.
export default {
  'exportLocation.title': 'Zapisano',
  'exportLocation.filesHint': 'Pliki znajdziesz w aplikacji Pliki:',
  'exportLocation.filesPath': 'Pliki → Na moim iPadzie → Tessaline',
  'exportLocation.photosHint': 'Obraz znajdziesz w aplikacji Zdjęcia:',
  'exportLocation.photosPath': 'Zdjęcia → Ostatnie',
  'exportLocation.never': 'Nie pokazuj ponownie',
} satisfies Record<string, string>;
