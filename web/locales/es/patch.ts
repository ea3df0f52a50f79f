// Spanish texts: patches.
export default {
  'patch.sectionTitle': 'Parches',
  'patch.isPatchLabel': 'Bordar como parche',
  'patch.isPatchHint': 'El parche se coloca sobre la tela, se fija con una puntada y se recorta después de bordar.',
  'patch.bundleLabel': 'Colocar {count} parches a la vez',
  'patch.bundleHint': 'Coloca la tela de todos los parches en un solo paso en lugar de uno por uno.',
  'patch.blockedSingle': 'En el modo de bastidor único los parches no se agrupan.',
  'patch.blockedRehooping': 'Al recolocar en el bastidor, los parches no se agrupan.',
  'patch.tackStopLabel': 'Parada después de la fijación',
  'patch.tackStopHint': 'Parada después de cada parche o una sola vez después de todos.',
  'patch.stopSummary': 'La máquina se detiene para colocar y para recortar la tela.',
  'patch.hint.placeFabricNth': 'Coloque la tela del parche {n} de {count}',
  'patch.hint.placeFabricAll': 'Coloque la tela de los {count} parches',
  'patch.hint.trimFabricAll': 'Recorte la tela alrededor de los {count} parches',
} satisfies Record<string, string>;
