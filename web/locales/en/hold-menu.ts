// English texts: the long-press context menu setting.
export default {
  'settings.interaction': 'Interaction',
  'settings.holdContextMenu': 'Context menu on long press',
  'settings.holdContextMenuHint': 'A long press on an object opens its menu.',
} satisfies Record<string, string>;
