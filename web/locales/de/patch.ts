// German texts: patches.
export default {
  'patch.sectionTitle': 'Aufnäher',
  'patch.isPatchLabel': 'Als Aufnäher sticken',
  'patch.isPatchHint': 'Ein Aufnäher wird auf Stoff aufgelegt, festgenäht und nach dem Sticken ausgeschnitten.',
  'patch.bundleLabel': '{count} Aufnäher gemeinsam auflegen',
  'patch.bundleHint': 'Legt den Stoff für alle Aufnäher in einem Schritt auf, statt für jeden einzeln.',
  'patch.blockedSingle': 'Im Einzelmodus werden Aufnäher nicht zusammengefasst.',
  'patch.blockedRehooping': 'Beim Umspannen werden Aufnäher nicht zusammengefasst.',
  'patch.tackStopLabel': 'Stopp nach dem Festnähen',
  'patch.tackStopHint': 'Anhalten nach jedem Aufnäher oder einmal nach allen.',
  'patch.stopSummary': 'Die Maschine hält zum Auflegen und zum Zurückschneiden an.',
  'patch.hint.placeFabricNth': 'Stoff für Aufnäher {n} von {count} auflegen',
  'patch.hint.placeFabricAll': 'Stoff für alle {count} Aufnäher auflegen',
  'patch.hint.trimFabricAll': 'Stoff um alle {count} Aufnäher zurückschneiden',
} satisfies Record<string, string>;
