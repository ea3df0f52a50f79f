// The rows of the shortcuts overview, grouped; the gestures only on touch
// devices. Keys are shown with the platform's modifier and delete texts.
//
//   shortcutGroups(false, translate)  // [{title: 'Editing', rows: [{keys: 'Ctrl+S', meaning: 'Save'}, ...]}, ...]

export interface ShortcutRow {
  readonly keys: string;
  readonly meaning: string;
}
export interface ShortcutGroup {
  readonly title: string;
  readonly rows: readonly ShortcutRow[];
}

type Translate = (key: string) => string;

export function shortcutGroups(touch: boolean, t: Translate): ShortcutGroup[] {
  const mod = t('shortcuts.mod');
  const row = (keys: string, meaning: string): ShortcutRow => ({ keys, meaning: t(meaning) });
  const gesture = (g: string, meaning: string) => row(t(`shortcuts.g.${g}`), meaning);
  const groups: ShortcutGroup[] = [];
  if (touch) {
    groups.push({
      title: t('shortcuts.group.gestures'),
      rows: [
        gesture('oneFinger', 'shortcuts.g.pan'),
        gesture('twoFinger', 'shortcuts.g.zoom'),
        gesture('pencil', 'shortcuts.g.draw'),
        gesture('twoTap', 'shortcuts.undo'),
        gesture('threeTap', 'shortcuts.redo'),
        gesture('modBar', 'shortcuts.g.modBarDesc'),
        gesture('modShift', 'shortcuts.g.modShiftDesc'),
        gesture('modAlt', 'shortcuts.g.modAltDesc'),
      ],
    });
  }
  groups.push(
    {
      title: t('shortcuts.group.edit'),
      rows: [
        row(`${mod}+S`, 'shortcuts.save'),
        row(`${mod}+Z`, 'shortcuts.undo'),
        row(`${mod}+Y`, 'shortcuts.redo'),
        row(`${mod}+C / X / V`, 'shortcuts.copyCutPaste'),
        row(`${mod}+D`, 'shortcuts.duplicate'),
        row(`${mod}+A`, 'shortcuts.selectAll'),
        row(`${mod} / Shift + ${t('shortcuts.clickWord')}`, 'shortcuts.multiSelect'),
        row(`${mod}+G`, 'shortcuts.group'),
        row(t('shortcuts.del'), 'shortcuts.delete'),
        row('Esc', 'shortcuts.deselect'),
        row(t('shortcuts.altDragKey'), 'shortcuts.altDrag'),
      ],
    },
    {
      title: t('shortcuts.group.tools'),
      rows: [
        row('1 – 7', 'shortcuts.tools17'),
        row('P', 'shortcuts.freehand'),
        row('8 / T', 'shortcuts.textTool'),
        row('9 / K', 'shortcuts.knife'),
        row('M', 'shortcuts.measure'),
        row('I', 'shortcuts.eyedropper'),
      ],
    },
    { title: t('shortcuts.group.view'), rows: [row('0', 'shortcuts.resetView'), row('F', 'shortcuts.zoomSel'), row('?', 'shortcuts.help')] },
  );
  return groups;
}
