// French texts: the appearance setting.
export default {
  'settings.appearance': 'Apparence',
  'settings.appearance.system': 'Selon le système',
  'settings.appearance.light': 'Clair',
  'settings.appearance.dark': 'Sombre',
} satisfies Record<string, string>;
