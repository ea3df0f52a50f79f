// German texts: the appearance setting.
export default {
  'settings.appearance': 'Darstellung',
  'settings.appearance.system': 'Wie das System',
  'settings.appearance.light': 'Hell',
  'settings.appearance.dark': 'Dunkel',
} satisfies Record<string, string>;
