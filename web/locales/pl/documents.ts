// Polish texts: failures of protected documents and prepared export packages.
export default {
  'documents.invalid': 'To nie jest prawidłowy dokument Tessaline.',
  'documents.version': 'Ten plik wymaga nowszej wersji Tessaline.',
  'documents.key': 'Ta wersja aplikacji nie ma klucza do pliku. Zaktualizuj Tessaline.',
  'documents.authentication': 'Plik jest uszkodzony lub został zmieniony poza Tessaline.',
  'documents.tooLarge': 'Ten plik jest za duży, aby go przetworzyć na tym urządzeniu.',
  'documents.random': 'Bezpieczne przygotowanie pliku jest niedostępne. Uruchom aplikację ponownie i spróbuj jeszcze raz.',
  'documents.io': 'Nie udało się odczytać dokumentu lub zapisać go w całości. Spróbuj ponownie.',
  'documents.access': 'Dostęp do poprzedniego pliku nie jest już możliwy. Wybierz ponownie jego lokalizację.',
  'documents.nativeRequired': 'Chronione projekty można zapisywać i otwierać tylko w zainstalowanej aplikacji Tessaline.',
  'publication.invalid': 'Przygotowany pakiet eksportu jest nieprawidłowy. Przygotuj eksport ponownie.',
} satisfies Record<string, string>;
