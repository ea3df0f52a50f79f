// English texts: the notice about stops in JEF files.
export default {
  'jefNotice.title': 'Stops in JEF files',
  'jefNotice.body':
    'This design contains machine stops. Janome machines may skip them when they group sections of the same thread colour. Turn off this setting on the machine:',
  'jefNotice.setting': 'Consecutive Color Grouping',
  'jefNotice.path': 'You find it in the machine’s settings.',
  'jefNotice.never': 'Don’t show again',
  'jefNotice.export': 'Export',
} satisfies Record<string, string>;
