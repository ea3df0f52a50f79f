// How the block list of the stitch-file editor selects and reorders: a click
// selects one block, Ctrl (or Cmd) toggles one, Shift selects the range from
// the last anchor; a sideways swipe adds or removes the rows it passes; a
// drop before or after a row moves the dragged block, or the whole
// selection when the dragged block is one of several selected.
//
//   const next = clickSelect(order, current, anchor, id, { toggle: e.ctrlKey, range: e.shiftKey });
//   store.setSelection(next.selected);
export interface Selection {
  readonly selected: readonly string[];
  readonly anchor: string | null;
}

export function clickSelect(
  order: readonly string[],
  current: readonly string[],
  anchor: string | null,
  id: string,
  mods: { toggle?: boolean; range?: boolean },
): Selection {
  if (mods.range && anchor !== null && order.includes(anchor)) {
    const a = Math.min(order.indexOf(anchor), order.indexOf(id));
    const b = Math.max(order.indexOf(anchor), order.indexOf(id));
    return { selected: order.slice(a, b + 1), anchor };
  }
  if (mods.toggle) {
    const on = current.includes(id);
    return { selected: on ? current.filter((x) => x !== id) : order.filter((x) => x === id || current.includes(x)), anchor: id };
  }
  return { selected: [id], anchor: id };
}

/** A swipe from row `from` to row `to`: rightwards adds those rows, leftwards removes them. */
export function swipeSelect(order: readonly string[], before: readonly string[], from: number, to: number, adding: boolean): string[] {
  const rows = new Set(order.slice(Math.min(from, to), Math.max(from, to) + 1));
  return order.filter((id) => (adding ? rows.has(id) || before.includes(id) : !rows.has(id) && before.includes(id)));
}

/** The drop index (0 .. rows) for a pointer at `y` over rows with these top and bottom edges: the upper half drops before. */
export function dropIndex(rows: readonly { top: number; bottom: number }[], y: number): number {
  for (let i = 0; i < rows.length; i++) if (y < (rows[i]!.top + rows[i]!.bottom) / 2) return i;
  return rows.length;
}

export type BlockMove = { kind: 'many'; ids: readonly string[]; index: number } | { kind: 'one'; from: number; to: number } | null;

/** What a drop of the block at `from` at index `to` does. */
export function dropMove(order: readonly string[], selected: readonly string[], from: number, to: number): BlockMove {
  const id = order[from];
  if (id === undefined) return null;
  if (selected.length > 1 && selected.includes(id)) return { kind: 'many', ids: order.filter((x) => selected.includes(x)), index: to };
  const target = from < to ? to - 1 : to;
  return target === from ? null : { kind: 'one', from, to: target };
}
