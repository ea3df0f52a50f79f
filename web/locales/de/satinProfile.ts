// German texts: the width profile of satin columns.
export default {
  'satinProfile.title': 'Breitenverlauf',
  'satinProfile.info': 'Die Breite der Satinsäule folgt dem Verlauf.',
  'satinProfile.hint': 'Ziehen Sie die Punkte, um die Breite entlang der Linie zu ändern. Klicken Sie auf die Kurve, um einen Punkt hinzuzufügen.',
  'satinProfile.position': 'Position',
  'satinProfile.remove': 'Punkt entfernen',
  'satinProfile.smooth': 'Glätten',
  'satinProfile.smoothHint': 'Gleicht Sprünge im Verlauf weich aus.',
  'satinProfile.point': 'Gewählter Punkt',
  'satinProfile.narrowWarning': 'Unter 1,5 mm Breite wird der Satinstich leicht ungleichmäßig.',
} satisfies Record<string, string>;
