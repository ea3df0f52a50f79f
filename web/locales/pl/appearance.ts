// Polish texts: the appearance setting.
export default {
  'settings.appearance': 'Wygląd',
  'settings.appearance.system': 'Jak w systemie',
  'settings.appearance.light': 'Jasny',
  'settings.appearance.dark': 'Ciemny',
} satisfies Record<string, string>;
