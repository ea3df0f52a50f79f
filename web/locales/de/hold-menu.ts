// German texts: the long-press context menu setting.
export default {
  'settings.interaction': 'Bedienung',
  'settings.holdContextMenu': 'Kontextmenü bei langem Drücken',
  'settings.holdContextMenuHint': 'Langes Drücken auf ein Objekt öffnet sein Menü.',
} satisfies Record<string, string>;
