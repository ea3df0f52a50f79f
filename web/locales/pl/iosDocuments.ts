// Polish texts: the tablet’s document folders: replace confirmation, folder choice and their errors.
export default {
  'iosDocuments.replaceTitle': 'Zastąpić istniejące pliki?',
  'iosDocuments.replaceAction': 'Zastąp',
  'iosDocuments.resumeChoose': 'Wybierz miejsce docelowe',
  'iosDocuments.resumeTitle': 'Wznów przerwany eksport',
  'iosDocuments.chooseFolder': 'Wybierz folder',
  'iosDocuments.error.access': 'Dostęp do tej lokalizacji nie jest już możliwy. Wybierz folder ponownie.',
  'iosDocuments.error.unavailable': 'Nie udało się odczytać ani zapisać pliku w tej lokalizacji. Sprawdź połączenie i wolne miejsce albo wybierz inny folder.',
  'iosDocuments.error.changed': 'Plik zmienił się od chwili potwierdzenia. Wybierz ponownie miejsce docelowe, aby potwierdzić zastąpienie.',
  'iosDocuments.error.targetRequired': 'Wybierz miejsce docelowe dla przerwanego eksportu.',
  'iosDocuments.error.busy': 'Okno wyboru plików jest już otwarte.',
  'iosDocuments.error.name': 'Nazwa pliku jest nieprawidłowa.',
  'iosDocuments.error.collision': 'Plik o tej nazwie już istnieje.',
} satisfies Record<string, string>;
