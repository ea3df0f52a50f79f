// Spanish texts: the appearance setting.
export default {
  'settings.appearance': 'Apariencia',
  'settings.appearance.system': 'Según el sistema',
  'settings.appearance.light': 'Clara',
  'settings.appearance.dark': 'Oscura',
} satisfies Record<string, string>;
