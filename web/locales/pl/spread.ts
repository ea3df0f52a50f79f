// Polish texts: the spread arrangement.
export default {
  'spread.title': 'Rozsuń',
  'spread.amount': 'Wartość',
  'spread.apply': 'Zastosuj',
  'spread.hint': 'Odsuwa zaznaczone obiekty od ich wspólnego środka.',
  'spread.units': 'Przesunięte zostaną części: {n}.',
  'spread.tooFew': 'Zaznacz co najmniej dwa obiekty.',
  'spread.skipped': 'Nie można przesunąć: {names}',
  'spread.limit': 'W tamborku mieści się najwyżej {n}%.',
  'spread.coincident': 'Wszystkie części mają wspólny środek i nie da się ich rozsunąć.',
  'spread.positionLimit': 'Obiektów nie można rozsunąć bardziej w obrębie tamborka.',
} satisfies Record<string, string>;
