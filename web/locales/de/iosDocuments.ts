// German texts: the tablet’s document folders: replace confirmation, folder choice and their errors.
export default {
  'iosDocuments.replaceTitle': 'Vorhandene Dateien ersetzen?',
  'iosDocuments.replaceAction': 'Ersetzen',
  'iosDocuments.resumeChoose': 'Ziel wählen',
  'iosDocuments.resumeTitle': 'Unterbrochenen Export fortsetzen',
  'iosDocuments.chooseFolder': 'Ordner wählen',
  'iosDocuments.error.access': 'Der Zugriff auf diesen Ort besteht nicht mehr. Wählen Sie den Ordner erneut.',
  'iosDocuments.error.unavailable':
    'Die Datei konnte an diesem Ort nicht gelesen oder gespeichert werden. Prüfen Sie die Verbindung und den freien Speicher oder wählen Sie einen anderen Ordner.',
  'iosDocuments.error.changed': 'Eine Datei hat sich seit der Bestätigung geändert. Wählen Sie das Ziel erneut, um das Ersetzen zu bestätigen.',
  'iosDocuments.error.targetRequired': 'Wählen Sie ein Ziel für den unterbrochenen Export.',
  'iosDocuments.error.busy': 'Die Dateiauswahl ist bereits geöffnet.',
  'iosDocuments.error.name': 'Der Dateiname ist ungültig.',
  'iosDocuments.error.collision': 'Eine Datei mit diesem Namen ist bereits vorhanden.',
} satisfies Record<string, string>;
