// French texts: patches.
export default {
  'patch.sectionTitle': 'Écussons',
  'patch.isPatchLabel': 'Broder comme écusson',
  'patch.isPatchHint': 'L’écusson est posé sur le tissu, fixé par un point d’arrêt et découpé après la broderie.',
  'patch.bundleLabel': 'Poser {count} écussons ensemble',
  'patch.bundleHint': 'Pose le tissu de tous les écussons en une seule étape plutôt qu’un par un.',
  'patch.blockedSingle': 'En mode cadre unique, les écussons ne sont pas regroupés.',
  'patch.blockedRehooping': 'Lors d’un réencadrement, les écussons ne sont pas regroupés.',
  'patch.tackStopLabel': 'Arrêt après la fixation',
  'patch.tackStopHint': 'Arrêt après chaque écusson ou une seule fois après tous.',
  'patch.stopSummary': 'La machine s’arrête pour poser et pour couper le tissu.',
  'patch.hint.placeFabricNth': 'Posez le tissu de l’écusson {n} sur {count}',
  'patch.hint.placeFabricAll': 'Posez le tissu des {count} écussons',
  'patch.hint.trimFabricAll': 'Coupez le tissu autour des {count} écussons',
} satisfies Record<string, string>;
