// Polish texts: linear arrangement.
export default {
  'linear.title': 'Rzędy i kolumny',
  'linear.countX': 'Liczba w poziomie',
  'linear.countY': 'Liczba w pionie',
  'linear.gapX': 'Odstęp w poziomie',
  'linear.gapY': 'Odstęp w pionie',
  'linear.apply': 'Rozmieść',
  'linear.hint': 'Powiela zaznaczenie w rzędach i kolumnach.',
  'linear.summary': 'Pola: {n} · {w} × {h} mm',
  'linear.limit': 'Za dużo kopii: możliwych jest najwyżej {n} pól.',
} satisfies Record<string, string>;
