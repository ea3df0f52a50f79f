// Polish texts: picking an object’s colour and machine stops after objects.
export default {
  'color.pickObject': 'Pobierz kolor z obiektu',
  'color.pickObjectHint': 'Kliknij obiekt, którego kolor chcesz pobrać.',
  'object.stopAfter': 'Zatrzymanie po tym obiekcie',
  'object.stopAfterSelection': 'Zatrzymanie po zaznaczeniu',
  'object.stopAfterInfo': 'Maszyna zatrzyma się po „{name}”.',
  'object.stopAfterHint': 'Zatrzymanie po „{name}”',
} satisfies Record<string, string>;
