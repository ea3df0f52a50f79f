// Polish texts: patches.
export default {
  'patch.sectionTitle': 'Naszywki',
  'patch.isPatchLabel': 'Wyszyj jako naszywkę',
  'patch.isPatchHint': 'Naszywkę kładzie się na tkaninie, przyszywa ściegiem mocującym i wycina po wyhaftowaniu.',
  'patch.bundleLabel': 'Połóż naszywki razem ({count})',
  'patch.bundleHint': 'Układa tkaninę wszystkich naszywek w jednym kroku zamiast po kolei.',
  'patch.blockedSingle': 'W trybie jednego tamborka naszywki nie są grupowane.',
  'patch.blockedRehooping': 'Przy ponownym zapinaniu w tamborku naszywki nie są grupowane.',
  'patch.tackStopLabel': 'Zatrzymanie po przymocowaniu',
  'patch.tackStopHint': 'Zatrzymanie po każdej naszywce lub raz po wszystkich.',
  'patch.stopSummary': 'Maszyna zatrzymuje się na ułożenie i na przycięcie tkaniny.',
  'patch.hint.placeFabricNth': 'Połóż tkaninę naszywki {n} z {count}',
  'patch.hint.placeFabricAll': 'Połóż tkaninę wszystkich naszywek ({count})',
  'patch.hint.trimFabricAll': 'Przytnij tkaninę wokół wszystkich naszywek ({count})',
} satisfies Record<string, string>;
