// Spanish texts: the long-press context menu setting.
export default {
  'settings.interaction': 'Manejo',
  'settings.holdContextMenu': 'Menú contextual al mantener pulsado',
  'settings.holdContextMenuHint': 'Al mantener pulsado un objeto se abre su menú.',
} satisfies Record<string, string>;
