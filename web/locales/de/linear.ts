// German texts: linear arrangement.
export default {
  'linear.title': 'Reihen und Spalten',
  'linear.countX': 'Anzahl waagerecht',
  'linear.countY': 'Anzahl senkrecht',
  'linear.gapX': 'Abstand waagerecht',
  'linear.gapY': 'Abstand senkrecht',
  'linear.apply': 'Anordnen',
  'linear.hint': 'Wiederholt die Auswahl in Reihen und Spalten.',
  'linear.summary': '{n} Felder · {w} × {h} mm',
  'linear.limit': 'Zu viele Kopien: höchstens {n} Felder sind möglich.',
} satisfies Record<string, string>;
