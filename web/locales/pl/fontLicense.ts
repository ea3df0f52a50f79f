// Polish texts: the notice on the usage rights of embroidery fonts.
export default {
  'fontLicense.never': 'Nie pokazuj ponownie',
  'fontLicense.title': 'Prawa do używania czcionek hafciarskich',
  'fontLicense.project': 'Ten projekt zawiera ściegi z czcionek hafciarskich.',
  'fontLicense.backup': 'Ta kopia zapasowa zawiera czcionki hafciarskie.',
  'fontLicense.responsibility': 'Przekazuj czcionki dalej tylko wtedy, gdy pozwala na to ich licencja. Odpowiadasz za to.',
} satisfies Record<string, string>;
