// English texts: the appearance setting.
export default {
  'settings.appearance': 'Appearance',
  'settings.appearance.system': 'Match system',
  'settings.appearance.light': 'Light',
  'settings.appearance.dark': 'Dark',
} satisfies Record<string, string>;
