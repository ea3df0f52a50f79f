// French texts: the long-press context menu setting.
export default {
  'settings.interaction': 'Utilisation',
  'settings.holdContextMenu': 'Menu contextuel par appui long',
  'settings.holdContextMenuHint': 'Un appui long sur un objet ouvre son menu.',
} satisfies Record<string, string>;
