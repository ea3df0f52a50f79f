// Polish texts: the long-press context menu setting.
export default {
  'settings.interaction': 'Obsługa',
  'settings.holdContextMenu': 'Menu kontekstowe po przytrzymaniu',
  'settings.holdContextMenuHint': 'Przytrzymanie obiektu otwiera jego menu.',
} satisfies Record<string, string>;
